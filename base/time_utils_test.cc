/*
 * Checks the wrap-around comparisons with fixed pairs, the 32-bit time with a fake clock, and the
 * wall-clock functions against the system clock and known file times. The fake clock replaces the
 * process clock only for its scope, which one test relies on to see the system clock return.
 */
#include "base/time_utils.h"

#include <chrono>

#include <gtest/gtest.h>

#include "testing/fake_clock.h"

namespace talk_base {
namespace {

TEST(TimeUtilsTest, WrapAroundComparisons) {
  struct Case {
    uint32_t earlier;
    uint32_t later;
    bool is_later;
    int32_t diff; // later - earlier
  };
  // The pairs sit on the edges: equal, one apart, across the wrap, and 0x7FFFFFFF and 0x80000000
  // apart. At 0x80000000 both orders give INT32_MIN and neither is later.
  const Case cases[] = {
      {5, 5, false, 0},
      {5, 6, true, 1},
      {6, 5, false, -1},
      {0xFFFFFFF0, 0x10, true, 0x20},
      {0x10, 0xFFFFFFF0, false, -0x20},
      {0, 0x7FFFFFFF, true, 0x7FFFFFFF},
      {0, 0x80000000, false, INT32_MIN},
      {0x80000000, 0, false, INT32_MIN},
      {0xFFFFFFFF, 0, true, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(TimeIsLater(c.earlier, c.later), c.is_later)
        << std::hex << "TimeIsLater(0x" << c.earlier << ", 0x" << c.later << ")";
    EXPECT_EQ(TimeDiff(c.later, c.earlier), c.diff)
        << std::hex << "TimeDiff(0x" << c.later << ", 0x" << c.earlier << ")";
  }
}

TEST(TimeUtilsTest, TimeFollowsTheFakeClockAndWraps) {
  const uint32_t start = ProcessStartTime();
  ScopedFakeClock clock(0xFFFFFFF0);
  EXPECT_EQ(Time(), 0xFFFFFFF0u);
  // 0xFFFFFFF0 + 0x20 is 0x100000010, cut to 0x10.
  EXPECT_EQ(TimeAfter(0x20), 0x10u);

  const uint32_t before = Time();
  clock.AdvanceTimeMillis(0x20);
  EXPECT_EQ(Time(), 0x10u);
  EXPECT_TRUE(TimeIsLater(before, Time()));
  EXPECT_EQ(TimeDiff(Time(), before), 0x20);

  EXPECT_EQ(ProcessStartTime(), start) << "the start time never moves";
}

TEST(TimeUtilsTest, SystemClockIsBackAfterTheFakeOne) {
  // Declared outside the block, so the fake reading can be checked after the fake clock is gone.
  uint32_t fake_time;
  {
    ScopedFakeClock clock(5);
    fake_time = Time();
  }
  EXPECT_EQ(fake_time, 5u);
  // Equality is allowed because both readings may fall in the same millisecond.
  EXPECT_TRUE(TimeIsLater(ProcessStartTime(), Time()) || Time() == ProcessStartTime());
}

TEST(TimeUtilsTest, WallClockConversions) {
  // std::time reads the coarse clock, which can lag the precise one by a tick: read the same
  // clock as the code does.
  const auto wall_ms = [] {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
  };
  const uint64_t before = wall_ms();
  const uint64_t now = CurrentTimeMs1970();
  const uint64_t after = wall_ms();
  // The two readings enclose the tested one, so no tolerance is needed as long as the wall clock
  // is not set back meanwhile.
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);

  struct Case {
    uint64_t file_time;
    int64_t seconds;
  };
  const Case cases[] = {
      {116444736000000000ULL, 0},
      {116444736000000000ULL + 10000000ULL * 86400, 86400},
      {116444736000000000ULL - 10000000ULL, -1},
  };
  for (const Case &c : cases) {
    // A start value that no case expects, so a call that wrote nothing would show.
    int64_t seconds = 12345;
    FileTimeToSeconds1970(c.file_time, &seconds);
    EXPECT_EQ(seconds, c.seconds) << "file time " << c.file_time;
  }
}

} // namespace
} // namespace talk_base
