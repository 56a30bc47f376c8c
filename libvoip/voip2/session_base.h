// The record of one call session: its peer, its state with the per-state signalling data, and
// the media state of the peer. Owned by the engine's session map on "voip.w". The timer checks
// here decide whether a delayed timer message still applies when it fires: a timer cannot be
// cancelled, so a stale one must find another state, session id or stamp and do nothing.
#ifndef LIBVOIP_VOIP2_SESSION_BASE_H_
#define LIBVOIP_VOIP2_SESSION_BASE_H_

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "libvoip/voip2/conf_peer_state.h"
#include "libvoip/voip2/protocol/session_alloc_prms.h"
#include "libvoip/voip2/protocol/session_guid.h"
#include "libvoip/voip2/session_end_code.h"
#include "libvoip/voip2/session_media_state.h"

namespace voip2 {

// A session never goes back to a lower state.
enum SessionStateValue : int32_t {
  kSessionAllocating = 0,
  kSessionCalling = 1,
  kSessionRinging = 2,
  kSessionActive = 3,
};

// The ring timeout of an invite that names none.
constexpr uint32_t kDefaultRingTimeoutSec = 60;

class SessionBase {
public:
  struct CallingBlock {
    im::SessionAllocPrms allocation;
    im::SessionGuid session_id;
    bool contacted = false; // the invite went out, or the call is a PSTN call
    bool ringing = false;   // the peer reported ringing
    uint32_t invite_stamp = 0;
  };
  struct RingingBlock {
    std::string peer;
    im::SessionGuid session_id;
    im::SessionAllocPrms allocation;
    uint32_t invite_stamp = 0;
    uint32_t ring_timeout_sec = kDefaultRingTimeoutSec;
    bool video_offered = false;
    bool group_invite = false;
    std::string signaling;
    ConfPeerStates group_peers;
    bool accepted = false;
    uint32_t accept_stamp = 0;
    bool fast_connect = false;
  };
  struct ActiveBlock {
    im::SessionAllocPrms allocation;
    im::SessionGuid session_id;
    uint32_t active_stamp = 0;
    uint32_t connect_timeout_sec = 0;
    bool remote_video = false;
    bool confirmed = false;
    bool supports_group = false;
    bool joined = false;
    std::string invited_by;
    bool accept_handled = false;
  };

  SessionBase(const std::string &account_id, const std::string &peer_id, bool pstn,
              SessionStateValue state, uint32_t call_id);
  virtual ~SessionBase() = default;

  SessionBase(const SessionBase &) = delete;
  SessionBase &operator=(const SessionBase &) = delete;

  virtual bool IsMediaConnected() const { return media.IsMediaConnected(); }

  const std::string &peer_id() const { return peer_id_; }
  const std::string &account_id() const { return account_id_; }
  bool pstn() const { return pstn_; }
  uint32_t call_id() const { return call_id_; }
  // Also read by the packet path on the transport's thread.
  SessionStateValue state() const { return state_.load(); }
  // Only upwards; false (and no change) for a step back.
  bool SetState(SessionStateValue state);

  // The session id of the current state's block.
  const im::SessionGuid &CurrentSessionId() const;

  // Timer checks, each with the values copied when the timer was armed.
  bool AllocTimerApplies(uint32_t start_stamp) const;
  bool AcceptTimerApplies(const im::SessionGuid &id, uint32_t invite_stamp) const;
  bool RingTimerApplies(const im::SessionGuid &id, uint32_t invite_stamp) const;
  // The end code when the connect or reconnect timer still applies: 136 when the media never
  // connected, 137 after a loss. False when it is stale or the media is connected.
  bool ConnectTimerEndCode(const im::SessionGuid &id, uint32_t change_count, uint32_t active_stamp,
                           SessionEndCode *code) const;

  std::string outgoing_peer;
  uint32_t start_stamp = 0;
  im::SessionGuid allocating_id;
  CallingBlock calling;
  RingingBlock ringing;
  ActiveBlock active;
  std::string writer_peer;
  SessionMediaState media;
  // Signalling data of the peer that came while calling; applied once active.
  std::deque<std::string> pending_signaling;

private:
  const std::string account_id_;
  const std::string peer_id_;
  const bool pstn_;
  const uint32_t call_id_;
  std::atomic<SessionStateValue> state_;
};

// Sessions by peer id; std::string orders by plain byte comparison, as the engine iterates.
template <class Session> using SessionMap = std::map<std::string, std::unique_ptr<Session>>;

} // namespace voip2

#endif // LIBVOIP_VOIP2_SESSION_BASE_H_
