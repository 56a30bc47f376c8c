/*
 * Moves a fake process clock past the tick's readings. The wrap count is process-wide and outlives
 * each test, so differences and low 32 bits are checked, not fixed totals.
 */
#include "base/tick_time.h"

#include <gtest/gtest.h>

#include "testing/fake_clock.h"

namespace webrtc {
namespace {

TEST(TickTimeTest, FollowsTheProcessClock) {
  talk_base::ScopedFakeClock clock(5000);
  const TickTime start = TickTime::Now();
  clock.AdvanceTimeMillis(1234);
  EXPECT_EQ(TickTime::Now() - start, 1234);
  EXPECT_EQ(TickTime::MillisecondTimestamp(), TickTime::Now().Ticks());
}

TEST(TickTimeTest, CountsTheWrapOfThe32BitTick) {
  talk_base::ScopedFakeClock clock(0xFFFFFF00);
  const int64_t before = TickTime::MillisecondTimestamp();
  EXPECT_EQ(before & 0xFFFFFFFF, 0xFFFFFF00);
  // 0x100 ms reach the wrap and 0x10 go past it; the reading falls from above 0xF0000000 to below
  // 0x0FFFFFFF, which counts as a wrap.
  clock.AdvanceTimeMillis(0x110); // the 32-bit tick passes to 0x00000010
  const int64_t after = TickTime::MillisecondTimestamp();
  EXPECT_EQ(after & 0xFFFFFFFF, 0x10);
  EXPECT_EQ(after - before, 0x110) << "one more wrap counted";
  // Later readings stay on the new wrap.
  clock.AdvanceTimeMillis(5);
  EXPECT_EQ(TickTime::MillisecondTimestamp() - after, 5);
}

} // namespace
} // namespace webrtc
