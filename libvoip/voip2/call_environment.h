// What the call flow needs of the engine, and what it counts of the input it drops.
#ifndef LIBVOIP_VOIP2_CALL_ENVIRONMENT_H_
#define LIBVOIP_VOIP2_CALL_ENVIRONMENT_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "libvoip/src/call_stat/call_stat_int.h"
#include "libvoip/voip2/display_watchdog.h"
#include "libvoip/voip2/managers.h"
#include "libvoip/voip2/protocol/voip_connection_int.h"
#include "libvoip/voip2/session_state.h"
#include "libvoip/voip2/voe_wrap.h"
#include "render/layout/layout_manager.h"
#include "transport/transport_mgr.h"

namespace voip2 {

// Incoming call messages the flow dropped without acting on them.
struct CallInputCounts {
  // The messenger named a sender other than the peer the message speaks for.
  uint64_t wrong_sender = 0;
  // The message named a peer without a session, another session id, or a state that does not
  // expect it; or a group member message from a peer the group does not know of.
  uint64_t unexpected = 0;
};

// What the flow needs of the engine. The managers are borrowed and outlive the controller; the
// layout manager and the statistics sink may be missing.
struct CallEnvironment {
  VoipConnectionInt *writer_sink = nullptr;
  voip::TransportMgr *transport = nullptr;
  CodecMgr *codec = nullptr;
  SoundMgr *sound = nullptr;
  OsMonitor *os_monitor = nullptr;
  layout::TLayoutManager *layout = nullptr;
  DisplayWatchdog *display = nullptr; // on while any session exists
  voip::MediaChannelObserver *early_media = nullptr;
  // A session's channel: the media channel of (peer, statistics call id, PSTN), the mask channel
  // of the masks peer; null when it cannot be made.
  std::function<std::unique_ptr<voip::MediaChannel>(const std::string &, uint32_t, bool)>
      make_media_channel;
  std::function<std::unique_ptr<LumoChannel>()> make_mask_channel;
  // The masks session starts with outgoing video on.
  std::function<void()> turn_video_on;
  // The masks session is about to stop its channel.
  std::function<void(LumoChannel &)> mask_session_ending;
  // An incoming call ends the masks session's running snap.
  std::function<void()> stop_running_snap;
  // Telephone events go out on a session's voice channel.
  voip::VoEWrap *voice = nullptr;
  std::function<voip::call_stat::CallStatInt *()> call_stat;
  // Drops the messages still queued for the messenger for a session (16 bytes) and peer.
  std::function<void(const std::string &, const std::string &)> drop_queued;
  // Runs the task on "voip.w" after `delay_ms`; 0 after everything posted before.
  std::function<void(int delay_ms, std::function<void()> task)> post_delayed;
  // Session events and missed calls for the plugin host (account, peer, session id text, value).
  std::function<void(const std::string &, const std::string &, const std::string &, int32_t)>
      session_event;
  std::function<void(const std::string &, const std::string &, const std::string &, unsigned)>
      missed_call;
  // Whether audio and video are sent, from the engine's local media flags.
  std::function<bool()> audio_sent;
  std::function<bool()> video_sent;
  // The engine's options read by the flow.
  std::function<bool()> os_monitor_option;
  std::function<bool()> native_allocation; // a native account asks the service for relays
  std::function<bool()> message_acks;
  // After a session was created, turned active or ended.
  std::function<void()> sessions_changed;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_CALL_ENVIRONMENT_H_
