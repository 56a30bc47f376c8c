/*
 * Keeps a session's state moving in one direction and decides whether a fired timer still concerns
 * it. The state selects the block whose session id is current. Each timer check compares the
 * values copied at arming with the block of its own state, so a session that moved on or got a new
 * stamp fails it.
 */
#include "libvoip/voip2/session_base.h"

namespace voip2 {

SessionBase::SessionBase(const std::string &account_id, const std::string &peer_id, bool pstn,
                         SessionStateValue state, uint32_t call_id)
    : writer_peer(peer_id), account_id_(account_id), peer_id_(peer_id), pstn_(pstn),
      call_id_(call_id), state_(state) {}

bool SessionBase::SetState(SessionStateValue state) {
  // Setting the current state again passes and returns true; states may also be skipped, as from
  // calling straight to active.
  if (state < state_)
    return false;
  state_ = state;
  return true;
}

const im::SessionGuid &SessionBase::CurrentSessionId() const {
  switch (state_) {
  case kSessionAllocating:
    return allocating_id;
  case kSessionCalling:
    return calling.session_id;
  case kSessionRinging:
    return ringing.session_id;
  case kSessionActive:
    break;
  }
  return active.session_id;
}

bool SessionBase::AllocTimerApplies(uint32_t stamp) const {
  return state_ == kSessionAllocating && start_stamp == stamp;
}

bool SessionBase::AcceptTimerApplies(const im::SessionGuid &id, uint32_t invite_stamp) const {
  return state_ == kSessionCalling && calling.session_id == id &&
         calling.invite_stamp == invite_stamp;
}

bool SessionBase::RingTimerApplies(const im::SessionGuid &id, uint32_t invite_stamp) const {
  return state_ == kSessionRinging && !ringing.accepted && ringing.session_id == id &&
         ringing.invite_stamp == invite_stamp;
}

// The count ties the timer to one loss: armed at 2, it finds 3 after a recovery and 4 after the
// next loss. On false, *code is left unwritten.
bool SessionBase::ConnectTimerEndCode(const im::SessionGuid &id, uint32_t change_count,
                                      uint32_t active_stamp, SessionEndCode *code) const {
  if (IsMediaConnected() || state_ != kSessionActive || active.session_id != id ||
      active.active_stamp != active_stamp || media.change_count() != change_count)
    return false;
  // A joined, confirmed group member without group support keeps its session.
  if (active.joined && active.confirmed && !active.supports_group)
    return false;
  *code = change_count == 0 ? kEndFirstConnectTimeout : kEndReconnectTimeout;
  return true;
}

} // namespace voip2
