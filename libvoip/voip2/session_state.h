// One call session as the engine keeps it: the record of SessionBase, the protocol writer that
// sends the peer's signalling, and the channel that carries its media: the media channel, or the
// mask channel for the masks peer. Owned by the engine's session map on "voip.w"; the transport
// hands it the peer's media packets on its network thread, so the packet path reads only the
// state and the channel, under the session's own receive lock while the channel starts or stops.
#ifndef LIBVOIP_VOIP2_SESSION_STATE_H_
#define LIBVOIP_VOIP2_SESSION_STATE_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/thread_checker.h"
#include "libvoip/transport_manager/media_channel.h"
#include "libvoip/voip2/lumo_channel.h"
#include "libvoip/voip2/protocol/protocol_writer.h"
#include "libvoip/voip2/session_base.h"
#include "transport/media_channel_observer.h"
#include "transport/transport_mgr.h"

namespace voip2 {

// What a session's channel is: one of the two, never both.
struct SessionChannel {
  std::unique_ptr<voip::MediaChannel> media;
  std::unique_ptr<LumoChannel> mask;
};

class SessionState_t : public SessionBase, public voip::MediaPacketsReceiver {
public:
  // None when the account type has no writer or the channel is missing.
  static std::unique_ptr<SessionState_t>
  Create(SessionStateValue state, VoipConnectionInt *sink, const std::string &account_id,
         const std::string &peer_id, bool pstn, int32_t account_type, uint32_t call_id,
         voip::MediaChannelObserver *early_media, SessionChannel channel);
  ~SessionState_t() override;

  ProtocolWriter &writer() { return *writer_; }

  // The channel forwarders: media operations act on the media channel, mask operations on the
  // mask channel; each does nothing on the other kind. The send switches answer whether a media
  // channel took them.
  bool StartChannel();
  void StopChannel();
  bool SetAudioSend(bool on);
  bool SetVideoSend(bool on);
  // The remote video is shown or not (the receive histograms follow it).
  void SetRemoteVideoVisible(bool on);
  void SetRemoteSsrc(uint32_t value);
  void SetVideoReceive(bool on);
  // The voice channel's id, -1 without one.
  int voice_channel() const;
  LumoChannel *mask_channel() { return channel_.mask.get(); }

  // Counts early media while calling, hands packets to the media channel while active and drops
  // them otherwise. Any thread.
  void OnMediaPacket(const std::string &peer_id, bool is_audio, const uint8_t *data,
                     size_t length) override;

private:
  SessionState_t(SessionStateValue state, std::unique_ptr<ProtocolWriter> writer,
                 const std::string &account_id, const std::string &peer_id, bool pstn,
                 uint32_t call_id, voip::MediaChannelObserver *early_media, SessionChannel channel);

  std::unique_ptr<ProtocolWriter> writer_;
  voip::MediaChannelObserver *const early_media_;
  const SessionChannel channel_;
  // Held while packets reach the media channel and while it starts or stops.
  std::mutex receive_lock_;
  std::atomic<bool> early_audio_seen_{false};
  std::atomic<bool> early_video_seen_{false};
  // The channel operations; the packet path is the one that comes from "network".
  talk_base::ThreadChecker thread_checker_{"SessionState_t"};
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_SESSION_STATE_H_
