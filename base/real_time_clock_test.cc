/*
 * Checks the clock against a fake process clock, where readings are exact, and checks the
 * process-wide instance against the system's wall time, where only closeness can be asked.
 */
#include "base/real_time_clock.h"

#include <sys/time.h>

#include <gtest/gtest.h>

#include "testing/fake_clock.h"

namespace webrtc {
namespace {

// Seconds from 1900, where NTP time starts, to 1970: 70 years with 17 leap days, 25567 * 86400.
constexpr uint64_t kNtpJan1970 = 2208988800;

TEST(RealTimeClockTest, AdvancesWithTheProcessClockFromItsReference) {
  // Must come before the clock under test, whose constructor records the process clock's reading
  // as its starting point.
  talk_base::ScopedFakeClock process_clock;
  // 2024-01-01 00:00:00.25 UTC.
  RealTimeClock clock(int64_t{1704067200} * 1000000 + 250000);
  struct Case {
    int64_t advance_ms;
    uint32_t seconds;
    uint32_t microseconds;
    uint64_t ntp;
    int64_t ntp_ms;
  };
  // Advances add up: the last row is 750 + 1500 = 2250 ms after the reference, so .25 s becomes
  // 2.5 s. The low 32 bits of ntp are a binary fraction of a second: a quarter is 0x40000000, a
  // half 0x80000000.
  const Case cases[] = {
      {0, 1704067200, 250000, ((1704067200 + kNtpJan1970) << 32) | 0x40000000,
       (1704067200 + kNtpJan1970) * 1000 + 250},
      {750, 1704067201, 0, (1704067201 + kNtpJan1970) << 32, (1704067201 + kNtpJan1970) * 1000},
      {1500, 1704067202, 500000, ((1704067202 + kNtpJan1970) << 32) | 0x80000000,
       (1704067202 + kNtpJan1970) * 1000 + 500},
  };
  for (const Case &c : cases) {
    process_clock.AdvanceTimeMillis(c.advance_ms);
    uint32_t seconds = 0;
    uint32_t microseconds = 0;
    clock.CurrentTime(seconds, microseconds);
    EXPECT_EQ(seconds, c.seconds) << "after +" << c.advance_ms << " ms";
    EXPECT_EQ(microseconds, c.microseconds) << "after +" << c.advance_ms << " ms";
    EXPECT_EQ(clock.CurrentNtp(), c.ntp) << "after +" << c.advance_ms << " ms";
    EXPECT_EQ(clock.CurrentNtpInMilliseconds(), c.ntp_ms) << "after +" << c.advance_ms << " ms";
  }
}

TEST(RealTimeClockTest, TheProcessWideClockReadsTheWallTime) {
  Clock *clock = Clock::GetRealTimeClock();
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(Clock::GetRealTimeClock(), clock) << "one clock for the process";
  timeval now;
  gettimeofday(&now, nullptr);
  const int64_t wall_ntp_ms =
      (now.tv_sec + static_cast<int64_t>(kNtpJan1970)) * 1000 + now.tv_usec / 1000;
  // Only a bound: the two readings are taken at slightly different moments.
  EXPECT_NEAR(static_cast<double>(clock->CurrentNtpInMilliseconds()),
              static_cast<double>(wall_ntp_ms), 1000.0);
  // The second may turn over between the two readings, hence the tolerance of 1.
  EXPECT_NEAR(static_cast<double>(clock->CurrentNtp() >> 32),
              static_cast<double>(wall_ntp_ms / 1000), 1.0);
}

} // namespace
} // namespace webrtc
