/*
 * Checks how decline reasons map to end codes and where the range of end codes begins and ends.
 */
#include "libvoip/voip2/session_end_code.h"

#include <gtest/gtest.h>

namespace voip2 {
namespace {

// Reasons 3, 4 and 5 fall into the same default branch as unknown ones and give 131.
TEST(SessionEndCodeTest, DeclineReasons) {
  struct Case {
    int32_t reason;
    SessionEndCode code;
  } cases[] = {
      {kDeclineDeclined, kEndPeerDeclined},
      {kDeclineHandledElsewhere, kEndHandledElsewhere},
      {kDeclineBusy, kEndPeerBusy},
      {kDeclineIncompatible, kEndPeerDeclinedOther},
      {kDeclineNoHardware, kEndPeerDeclinedOther},
      {kDeclineError, kEndPeerDeclinedOther},
      {-1, kEndPeerDeclinedOther}, // a reason from a newer peer still ends the call
      {99, kEndPeerDeclinedOther},
  };
  for (const Case &c : cases)
    EXPECT_EQ(EndCodeForDecline(c.reason), c.code) << c.reason;
}

// Both bounds are inclusive, 142 - 128 + 1 = 15 values, so 127 and 143 are the nearest values
// outside.
TEST(SessionEndCodeTest, RangeIsTheFifteenEndCodes) {
  EXPECT_FALSE(IsSessionEndCode(127));
  EXPECT_TRUE(IsSessionEndCode(128));
  EXPECT_TRUE(IsSessionEndCode(142));
  EXPECT_FALSE(IsSessionEndCode(143));
  EXPECT_FALSE(IsSessionEndCode(21)); // media events are not ends
}

} // namespace
} // namespace voip2
