/*
 * Feeds timestamp sequences to a fresh unwrapper and compares the 64-bit counts relative to the
 * first, then checks the millisecond conversion around zero and past 2^32 ms.
 */
#include "media/rtp_timestamp_unwrapper.h"

#include <gtest/gtest.h>

#include <vector>

namespace webrtc {
namespace {

TEST(RtpTimestampUnwrapperTest, CountsRunOnAcrossTheWrap) {
  // From 0xFFFFF000 to 0x00000880 is 0x1880 = 6272 ticks ahead across the wrap. A late 0xFFFFFC40
  // then counts 3136 and leaves the highest alone, so the next step is 9408.
  struct Case {
    const char *name;
    std::vector<uint32_t> timestamps;
    std::vector<int64_t> steps; // each count minus the first
  } cases[] = {
      {"forward across the wrap",
       {0xFFFFF000u, 0xFFFFFC40u, 0x00000880u, 0x000014C0u},
       {0, 3136, 6272, 9408}},
      {"a late one from before the wrap",
       {0xFFFFF000u, 0x00000880u, 0xFFFFFC40u, 0x000014C0u},
       {0, 6272, 3136, 9408}},
      {"late across the wrap at the first", {0x00000100u, 0xFFFFFF00u}, {0, -512}},
      {"a jump of just under half the range is ahead",
       {10u, 10u + 0x7FFFFFFFu, 20u},
       {0, 0x7FFFFFFF, 10}},
      {"twice round",
       {0u, 0x7FFFFFFFu, 0xFFFFFFFEu, 0x7FFFFFFDu, 0xFFFFFFFCu},
       {0, 0x7FFFFFFF, 0xFFFFFFFE, 0x17FFFFFFD, 0x1FFFFFFFC}},
      {"the same one again", {0xFFFFFFFFu, 0xFFFFFFFFu, 0u}, {0, 0, 1}},
  };
  for (const Case &c : cases) {
    RtpTimestampUnwrapper unwrapper;
    const int64_t first = unwrapper.Unwrap(c.timestamps[0]);
    EXPECT_EQ(first, int64_t{c.timestamps[0]}) << c.name;
    std::vector<int64_t> steps = {0};
    for (size_t i = 1; i < c.timestamps.size(); ++i) {
      const int64_t count = unwrapper.Unwrap(c.timestamps[i]);
      // The low 32 bits must give the timestamp back even for a negative count, such as -256 for
      // 0xFFFFFF00.
      EXPECT_EQ(static_cast<uint32_t>(count), c.timestamps[i]) << c.name << " #" << i;
      steps.push_back(count - first);
    }
    EXPECT_EQ(steps, c.steps) << c.name;
  }
}

TEST(RtpTimeMsTest, WholeMillisecondsRoundedDownOnALineThatWrapsAt32Bits) {
  // Counts -1 and -90 both fall in millisecond -1, while -91 falls in -2; the last row's 2^32 + 2
  // ms keeps only 2.
  struct Case {
    int64_t count;
    uint32_t ms;
  } cases[] = {
      {0, 0},
      {89, 0},
      {90, 1},
      {-1, 0xFFFFFFFFu},
      {-90, 0xFFFFFFFFu},
      {-91, 0xFFFFFFFEu},
      {(int64_t{1} << 32) * 90 + 180, 2},
  };
  for (const Case &c : cases)
    EXPECT_EQ(RtpTimeMs(c.count, 90), c.ms) << c.count;
}

} // namespace
} // namespace webrtc
