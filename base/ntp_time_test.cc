#include "base/ntp_time.h"

#include <gtest/gtest.h>

namespace webrtc {
namespace {

TEST(NtpTimeTest, UnixTimesAsNtp) {
  struct Case {
    uint32_t seconds;
    uint32_t microseconds;
    uint64_t ntp;
    int64_t ntp_ms;
  };
  const Case cases[] = {
      {0, 0, uint64_t{2208988800} << 32, 2208988800000},
      {0, 500000, (uint64_t{2208988800} << 32) | 0x80000000, 2208988800500},
      {1, 250000, (uint64_t{2208988801} << 32) | 0x40000000, 2208988801250},
      {0, 999999, (uint64_t{2208988800} << 32) | 0xFFFFEF39, 2208988801000},
      {0, 1500000, (uint64_t{2208988801} << 32) | 0x80000000, 2208988801500},
      // 2036-02-07 06:28:16 UTC: the NTP era rolls over.
      {2085978496, 0, 0, 4294967296000},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(NtpFromUnixTime(c.seconds, c.microseconds), c.ntp)
        << c.seconds << " s " << c.microseconds << " us";
    EXPECT_EQ(NtpMillisecondsFromUnixTime(c.seconds, c.microseconds), c.ntp_ms)
        << c.seconds << " s " << c.microseconds << " us";
  }
}

} // namespace
} // namespace webrtc
