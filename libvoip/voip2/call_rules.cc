#include "libvoip/voip2/call_rules.h"

namespace voip2 {

InviteCollision InviteCollisionFor(const SessionBase *existing, const im::SessionGuid &invite_id) {
  InviteCollision result;
  if (!existing)
    return result;
  switch (existing->state()) {
  case kSessionAllocating:
    // Our call had not reached the peer yet: theirs replaces it.
    result.end_existing = true;
    break;
  case kSessionCalling:
    // Both called at once: ours ends; once the peer was contacted it also holds theirs busy.
    result.end_existing = true;
    result.end_with_id = true;
    result.busy = existing->calling.contacted;
    break;
  case kSessionRinging:
  case kSessionActive:
    if (existing->CurrentSessionId() == invite_id)
      result.ignore = true;
    else
      result.busy = true;
    break;
  }
  return result;
}

LocalDecline LocalDeclineFor(const SessionBase &session, bool busy) {
  LocalDecline result;
  switch (session.state()) {
  case kSessionAllocating:
    result.with_id = false;
    break;
  case kSessionCalling:
    result.send_decline = session.calling.contacted;
    break;
  case kSessionRinging:
    result.code = busy ? kEndLocalBusy : kEndLocalHangup;
    result.send_decline = true;
    break;
  case kSessionActive:
    result.send_decline = true;
    break;
  }
  return result;
}

AllocationRetry AllocationRetryFor(uint32_t tries_done, uint32_t max_tries, bool pstn,
                                   AccountType account_type, bool message_acks) {
  AllocationRetry result;
  if (pstn || tries_done >= max_tries) {
    result.fail = true;
    return result;
  }
  result.send_request = !(account_type == kAccountNative && message_acks);
  return result;
}

bool RemainingJoinSeconds(uint32_t stamp, uint32_t timeout_sec, uint32_t now, uint32_t *seconds) {
  const int64_t elapsed_ms = static_cast<uint32_t>(now - stamp);
  const int64_t left_ms = static_cast<int64_t>(timeout_sec) * 1000 - elapsed_ms;
  if (left_ms <= 0)
    return false;
  *seconds = static_cast<uint32_t>((left_ms + 500) / 1000);
  return *seconds != 0;
}

bool AddMeAllowed(const SessionMap<SessionBase> &sessions, const std::string &sender,
                  const im::SessionGuid &group_id) {
  auto own = sessions.find(sender);
  if (own != sessions.end())
    return own->second->CurrentSessionId() == group_id;
  for (const auto &entry : sessions) {
    const SessionBase &session = *entry.second;
    if (session.state() == kSessionRinging && !session.ringing.accepted &&
        session.ringing.allocation.relay_id == group_id &&
        session.ringing.group_peers.count(sender))
      return true;
  }
  return false;
}

bool QualityEvent(int32_t quality, SessionEvent *event) {
  if (quality < 0 || quality > 2)
    return false;
  *event = static_cast<SessionEvent>(kEventQualityGood + quality);
  return true;
}

PstnGatewaySignal ReadPstnGatewaySignal(const char name[4], const std::string &data) {
  PstnGatewaySignal signal;
  const std::string kind(name, 4);
  if (kind == "BYE ") {
    signal.kind = PstnGatewaySignal::kDecline;
    if (data == "BUSY")
      signal.reason = kDeclineBusy;
    else if (data == "WRONG NUMBER")
      signal.reason = kDeclineError;
  } else if (kind == "TALK") {
    signal.kind = PstnGatewaySignal::kAccept;
  }
  return signal;
}

} // namespace voip2
