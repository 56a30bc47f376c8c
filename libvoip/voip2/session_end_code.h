// How a call session ended: the value is both the session event and the statistics end reason.
// The text after each value names it for a reader (the demo's summary prints it after "ended: ").
// Plain values, usable on any thread.
#ifndef LIBVOIP_VOIP2_SESSION_END_CODE_H_
#define LIBVOIP_VOIP2_SESSION_END_CODE_H_

#include <cstdint>

namespace voip2 {

enum SessionEndCode : int32_t {
  // Also when the peer removed us from its group call or a new invite replaced the session.
  kEndPeerDeclined = 128,         // peer declined or hung up
  kEndHandledElsewhere = 129,     // handled on another device
  kEndPeerBusy = 130,             // peer busy
  kEndPeerDeclinedOther = 131,    // peer declined (incompatible, no hardware or an error)
  kEndAcceptTimeout = 132,        // no answer in time
  kEndRingTimeout = 133,          // not answered here in time
  kEndMemberConfirmTimeout = 134, // group member did not confirm in time
  kEndAllocationFailed = 135,     // relay allocation failed
  kEndFirstConnectTimeout = 136,  // first connection timed out
  kEndReconnectTimeout = 137,     // reconnection timed out
  kEndCreateFailed = 138,         // create failed
  kEndMediaSetupFailed = 139,     // media setup failed
  kEndSignalingFailed = 140,      // signalling failed
  kEndLocalBusy = 141,            // we declined as busy
  kEndLocalHangup = 142,          // local hang-up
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
