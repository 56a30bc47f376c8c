#include "media/arrival_jitter_stats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace webrtc {
namespace {

// 20 ms packets: 1800 ticks of 90 kHz apart.
constexpr uint32_t kTicksPerPacket = 1800;

struct SequenceCase {
  std::string name;
  std::vector<int> sequence_numbers;
  int32_t JitterAndLostStatistics::*counter;
  int32_t expected;
};

TEST(ArrivalJitterStatsTest, CountsLateDuplicateAndJumpingPackets) {
  using R = JitterAndLostStatistics;
  const std::vector<SequenceCase> cases = {
      {"a hole filled one back", {10, 12, 11}, &R::holes_filled_near, 1},
      {"a hole filled ten back", {10, 21, 11}, &R::holes_filled_far, 1},
      {"a duplicate of the newest", {10, 11, 11}, &R::duplicates_near, 1},
      {"a duplicate five back", {10, 11, 12, 13, 14, 15, 10}, &R::duplicates_far, 1},
      {"in order across the wrap", {65534, 65535, 0, 1}, &R::backward_jumps, 0},
      {"a hole across the wrap", {65535, 1, 0}, &R::holes_filled_near, 1},
      {"five backward jumps stay jumps", {5000, 100, 100, 100, 100, 100}, &R::backward_jumps, 5},
      {"the sixth backward jump restarts and gives five back",
       {5000, 100, 100, 100, 100, 100, 100, 101},
       &R::backward_jumps,
       1},
      {"after the restart the new numbers are in order",
       {5000, 100, 100, 100, 100, 100, 100, 101},
       &R::duplicates_near,
       0},
      {"a first packet marks nothing missing", {300, 301, 1200, 1201}, &R::lost_packets, 0},
  };
  for (const SequenceCase &test : cases) {
    ArrivalJitterStats stats;
    uint32_t arrival = 0xFFFFFF00u;
    for (int sequence : test.sequence_numbers) {
      stats.Update(arrival, static_cast<uint32_t>(sequence) * kTicksPerPacket, sequence);
      arrival += 20;
    }
    EXPECT_EQ(stats.report().*test.counter, test.expected) << test.name;
  }
}

TEST(ArrivalJitterStatsTest, LossesCountWhenTheMapComesRoundAgain) {
  ArrivalJitterStats stats;
  // 3 and 7..9 never arrive; they count as lost when their slots are reused a lap later.
  uint32_t arrival = 0;
  for (int sequence = 0; sequence < 1100; ++sequence, arrival += 20) {
    if (sequence == 3 || (sequence >= 7 && sequence <= 9))
      continue;
    stats.Update(arrival, static_cast<uint32_t>(sequence) * kTicksPerPacket, sequence);
  }
  EXPECT_EQ(stats.report().lost_packets, 4);
  EXPECT_EQ(stats.report().loss_runs, 2);
}

TEST(ArrivalJitterStatsTest, SpreadOfArrivalAgainstTimestamps) {
  struct Case {
    std::string name;
    std::vector<int> extra_delays_ms; // repeated over the packets
    int32_t expected_mean;
    int32_t expected_largest;
    uint32_t first_timestamp = 0;
  };
  const uint32_t kWrapAt100 = 0u - 100u * kTicksPerPacket + 7u;
  std::vector<int> late_at_101(32 * 20, 0);
  late_at_101[101] = 40;
  const std::vector<Case> cases = {
      {"steady", {0}, 0, 0},
      {"one late packet in four", {0, 0, 0, 40}, 10, 40},
      {"alternating", {0, 30}, 15, 30},
      {"steady, the timestamp wraps", {0}, 0, 0, kWrapAt100},
      {"one late packet in four, the timestamp wraps", {0, 0, 0, 40}, 10, 40, kWrapAt100},
      {"one late packet, in the window the timestamp wraps in", late_at_101, 0, 40, kWrapAt100},
  };
  for (const Case &test : cases) {
    ArrivalJitterStats stats;
    stats.Reset(32);
    for (int i = 0; i < 32 * 20; ++i) {
      const uint32_t sent = static_cast<uint32_t>(i) * 20;
      const int extra = test.extra_delays_ms[static_cast<size_t>(i) % test.extra_delays_ms.size()];
      stats.Update(5000 + sent + static_cast<uint32_t>(extra),
                   test.first_timestamp + static_cast<uint32_t>(i) * kTicksPerPacket, i);
    }
    EXPECT_EQ(stats.report().mean_spread_ms, test.expected_mean) << test.name;
    EXPECT_EQ(stats.report().largest_spread_ms, test.expected_largest) << test.name;
    EXPECT_EQ(stats.report().samples, 32 * 20) << test.name;
    EXPECT_NEAR(stats.report().all_samples.mean, test.expected_mean, 0.5) << test.name;
  }
}

TEST(ArrivalJitterStatsTest, AWindowClosesWhateverItsSmallestTransit) {
  for (const int32_t transit : {0, -70, 250}) {
    ArrivalJitterStats stats;
    stats.Reset(4);
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_FALSE(stats.has_window()) << transit << " after " << i;
      stats.Update(static_cast<uint32_t>(100000 + transit) + i * 20, (100000 + i * 20) * 90, -1);
    }
    EXPECT_TRUE(stats.has_window()) << transit;
    EXPECT_EQ(stats.window_minimum(), transit);
    stats.Reset(4);
    EXPECT_FALSE(stats.has_window()) << transit << " after a reset";
  }
}

TEST(ArrivalJitterStatsTest, ClearHistoryKeepsTheReport) {
  ArrivalJitterStats stats;
  stats.Update(0, 0, 10);
  stats.Update(20, kTicksPerPacket, 10);
  stats.ClearHistory();
  stats.Update(40, 2 * kTicksPerPacket, 40000); // a new stream: neither a jump nor losses
  EXPECT_EQ(stats.report().duplicates_near, 1);
  EXPECT_EQ(stats.report().backward_jumps, 0);
  EXPECT_EQ(stats.report().samples, 3);
  stats.Reset(64);
  EXPECT_EQ(stats.report().samples, 0);
}

} // namespace
} // namespace webrtc
