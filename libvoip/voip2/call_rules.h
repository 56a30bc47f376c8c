// The decisions of the call control that depend only on a session's record: what an incoming
// invite does to a session of the same peer, and how a decline by the user ends a session.
// Pure functions on "voip.w"; the engine carries them out.
#ifndef LIBVOIP_VOIP2_CALL_RULES_H_
#define LIBVOIP_VOIP2_CALL_RULES_H_

#include <cstdint>
#include <string>

#include "libvoip/voip2/protocol/session_guid.h"
#include "libvoip/voip2/session_base.h"
#include "libvoip/voip2/session_end_code.h"
#include "libvoip/voip2/voip_types.h"

namespace voip2 {

struct InviteCollision {
  // A repeat of the invite that made the session: nothing happens at all.
  bool ignore = false;
  // The existing session is removed and ended with code 128 (no decline is sent), with its current
  // session id when `end_with_id`.
  bool end_existing = false;
  bool end_with_id = false;
  // The invite is answered with a busy decline and no session is made; otherwise it rings.
  bool busy = false;
};

// `existing` is the peer's session, or null.
InviteCollision InviteCollisionFor(const SessionBase *existing, const im::SessionGuid &invite_id);

struct LocalDecline {
  SessionEndCode code = kEndLocalHangup;
  bool with_id = true;
  bool send_decline = false; // busy when `code` is kEndLocalBusy
};

// The user ends the session; `busy` only counts for a ringing session.
LocalDecline LocalDeclineFor(const SessionBase &session, bool busy);

struct AllocationRetry {
  bool fail = false;         // end with code 135 and no session id
  bool send_request = false; // ask for the allocation again
  // Otherwise (not failed) the retry timer is armed again with `tries_done` + 1.
};

// The allocation retry timer fired for an allocating session after `tries_done` retries. A
// telephone call gets no retry. A native account with acknowledged messages leaves the resend to
// the outgoing message queue.
AllocationRetry AllocationRetryFor(uint32_t tries_done, uint32_t max_tries, bool pstn,
                                   AccountType account_type, bool message_acks);

// The whole seconds left, rounded, of an unconfirmed group member's invite made at `stamp` (ms)
// with `timeout_sec`; false when none is left, so the member is not called. Stamps may wrap.
bool RemainingJoinSeconds(uint32_t stamp, uint32_t timeout_sec, uint32_t now, uint32_t *seconds);

// Whether an "addMe" from `sender` may join the group call `group_id`: only a peer that the call
// already knows of, through its own session in that group (made when a member announced it with
// "invitedPeer", or its invite) or as a member of that group's ringing invite. Knowing the
// group's session id alone is not enough.
bool AddMeAllowed(const SessionMap<SessionBase> &sessions, const std::string &sender,
                  const im::SessionGuid &group_id);
// The session event of a connection quality report; false for a value with none.
bool QualityEvent(int32_t quality, SessionEvent *event);

// What a telephone gateway's RTCP APP packet means for a calling or active telephone session.
struct PstnGatewaySignal {
  enum Kind { kIgnored, kDecline, kAccept } kind = kIgnored;
  DeclineReason reason = kDeclineDeclined; // for kDecline
};
PstnGatewaySignal ReadPstnGatewaySignal(const char name[4], const std::string &data);

} // namespace voip2

#endif // LIBVOIP_VOIP2_CALL_RULES_H_
