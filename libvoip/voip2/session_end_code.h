// How a call session ended: the value is both the session event and the statistics end reason.
// Plain values, usable on any thread.
#ifndef LIBVOIP_VOIP2_SESSION_END_CODE_H_
#define LIBVOIP_VOIP2_SESSION_END_CODE_H_

#include <cstdint>

namespace voip2 {

enum SessionEndCode : int32_t {
  kEndPeerDeclined = 128, // also: removed from the group call, replaced by a new invite
  kEndHandledElsewhere = 129,
  kEndPeerBusy = 130,
  kEndPeerDeclinedOther = 131,
  kEndAcceptTimeout = 132,
  kEndRingTimeout = 133,
  kEndMemberConfirmTimeout = 134,
  kEndAllocationFailed = 135,
  kEndFirstConnectTimeout = 136,
  kEndReconnectTimeout = 137,
  kEndCreateFailed = 138,
  kEndMediaSetupFailed = 139,
  kEndSignalingFailed = 140,
  kEndLocalBusy = 141,
  kEndLocalHangup = 142,
};

// The decline reasons a peer's decline carries.
enum DeclineReason : int32_t {
  kDeclineDeclined = 0,
  kDeclineHandledElsewhere = 1,
  kDeclineBusy = 2,
  kDeclineIncompatible = 3,
  kDeclineNoHardware = 4,
  kDeclineError = 5,
};

// The end code of a session that the peer declined with `reason`; unknown reasons count as
// "another reason" so that no decline is lost.
inline SessionEndCode EndCodeForDecline(int32_t reason) {
  switch (reason) {
  case kDeclineDeclined:
    return kEndPeerDeclined;
  case kDeclineHandledElsewhere:
    return kEndHandledElsewhere;
  case kDeclineBusy:
    return kEndPeerBusy;
  default:
    return kEndPeerDeclinedOther;
  }
}

inline bool IsSessionEndCode(int32_t code) {
  return code >= kEndPeerDeclined && code <= kEndLocalHangup;
}

} // namespace voip2

#endif // LIBVOIP_VOIP2_SESSION_END_CODE_H_
