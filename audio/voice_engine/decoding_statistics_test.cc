#include "audio/voice_engine/decoding_statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace webrtc {
namespace {

TEST(DecodingStatisticsTest, ConcealmentTimesSaturatePast65Seconds) {
  struct Case {
    std::string name;
    uint32_t played_ms;
    uint16_t expected;
  };
  const std::vector<Case> cases = {
      {"one minute", 60000, 60000},
      {"the last value that fits", 65535, 65535},
      {"past 65 s", 65536, 65535},
      {"an hour", 3600000, 65535},
      {"past the sign bit", 0x80000000u, 65535},
  };
  for (const Case &test : cases) {
    JitterAndLostStatistics jitter;
    jitter.mean_spread_ms = 12;
    jitter.samples = static_cast<int32_t>(test.played_ms / 20);
    AudioConcealmeantStatistics concealment;
    concealment.normal_ms = test.played_ms;
    concealment.concealed_ms = test.played_ms / 2;
    DecodingStatistics current, timing;
    FillDecodingStatistics(jitter, concealment, current, timing);
    EXPECT_EQ(timing.current_buffer_size_ms, test.expected) << test.name;
    EXPECT_EQ(timing.preemptive_rate, std::min<uint32_t>(test.played_ms / 2, 65535)) << test.name;
    EXPECT_EQ(current.current_buffer_size_ms, 12) << test.name;
    EXPECT_EQ(current.packet_loss_rate, std::min<uint32_t>(test.played_ms / 20, 65535))
        << test.name;
  }
}

} // namespace
} // namespace webrtc
