// The path measurements: the delay tracker's baseline, the bottleneck bank on a simulated
// bottleneck, the accumulator and the rate sampler.
#include "rtp_rtcp/receive_side_statistics.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace webrtc {
namespace {

constexpr int32_t kStart = 100000;

TEST(DelayTrackerTest, PunctualPacketsLeaveTheBaselineWhereItIs) {
  DelayTracker tracker;
  DelayTracker_Reset(&tracker, 90000);
  for (int i = 0; i < 200; ++i) {
    const int32_t arrival = kStart + 20 * i;
    ASSERT_EQ(DelayTracker_Update(&tracker, 1800u * i, arrival), arrival) << i;
  }
  // Every second the reference rose by 1 ms; the next packet, 1 ms early, took it back.
  EXPECT_EQ(tracker.upward_drift, 3);
  EXPECT_EQ(tracker.downward_steps, 3);
  EXPECT_EQ(tracker.reference_arrival, kStart);
  EXPECT_EQ(tracker.rebaselines, 0);
}

TEST(DelayTrackerTest, LastingDelayDecaysByAnEighthPerSecond) {
  DelayTracker tracker;
  DelayTracker_Reset(&tracker, 48000);
  int i = 0;
  // Punctual until the first correction was taken back, then 400 ms later for good.
  for (; tracker.downward_steps == 0; ++i)
    DelayTracker_Update(&tracker, 960u * i, kStart + 20 * i);
  std::vector<int64_t> rises;
  int64_t drift = tracker.upward_drift;
  for (int end = i + 250; i < end; ++i) {
    DelayTracker_Update(&tracker, 960u * i, kStart + 20 * i + 400);
    if (tracker.upward_drift != drift)
      rises.push_back(tracker.upward_drift - drift);
    drift = tracker.upward_drift;
  }
  ASSERT_GE(rises.size(), 4u);
  EXPECT_EQ(std::vector<int64_t>(rises.begin(), rises.begin() + 4),
            (std::vector<int64_t>{51, 44, 39, 34}));
  EXPECT_EQ(tracker.rebaselines, 0) << "a plain step is not a re-baselining";
}

TEST(DelayTrackerTest, EarlyPacketLowersTheReferenceAtOnce) {
  DelayTracker tracker;
  DelayTracker_Reset(&tracker, 90000);
  DelayTracker_Update(&tracker, 0, kStart);
  DelayTracker_Update(&tracker, 1800, kStart + 20);
  EXPECT_EQ(DelayTracker_Update(&tracker, 3600, kStart + 10), kStart + 10);
  EXPECT_EQ(tracker.reference_arrival, kStart - 30);
  // A wrapped timestamp is still ahead of the reference.
  DelayTracker_Reset(&tracker, 90000);
  DelayTracker_Update(&tracker, 0xFFFFF000u, kStart);
  EXPECT_EQ(DelayTracker_Update(&tracker, 0xFFFFF000u + 9000, kStart + 100), kStart + 100);
}

TEST(DelayTrackerTest, PacketOlderThanTheFirstIsExpectedBeforeIt) {
  // The first packet seen may be a later one (the first was lost and comes again, or packets
  // crossed): the older one is expected earlier, not a whole timestamp range later.
  DelayTracker tracker;
  DelayTracker_Reset(&tracker, 90000);
  DelayTracker_Update(&tracker, 3600, kStart);
  EXPECT_EQ(DelayTracker_Update(&tracker, 1800, kStart + 30), kStart - 20);
  EXPECT_EQ(tracker.reference_arrival, kStart);
  for (int i = 3; i < 100; ++i) {
    const int32_t arrival = kStart + 20 * (i - 2);
    ASSERT_EQ(DelayTracker_Update(&tracker, 1800u * i, arrival), arrival) << i;
  }
}

// Packets of `bytes` sent at `send_kbps` through a bottleneck of `link_kbps` whose queue holds
// `queue_bytes`; the accumulator's report after `seconds`.
BwAccumulatorReport OverBottleneck(int cells, int32_t clock_hz, float confidence, int send_kbps,
                                   int link_kbps, int queue_bytes, int bytes, int seconds) {
  DelayTracker tracker;
  DelayTracker_Reset(&tracker, clock_hz);
  std::unique_ptr<BottleneckBank, void (*)(BottleneckBank *)> bank(BottleneckBank_Create(cells),
                                                                   BottleneckBank_Free);
  BwAccumulator accumulator;
  const double spacing_ms = bytes * 8.0 / send_kbps;
  double busy_until = 0;
  for (int i = 0; i * spacing_ms < seconds * 1000.0; ++i) {
    const double sent = i * spacing_ms;
    const double start = std::max(sent, busy_until);
    if ((start - sent) * link_kbps / 8 + bytes > queue_bytes)
      continue; // the queue is full
    busy_until = start + bytes * 8.0 / link_kbps;
    const int32_t arrival = kStart + static_cast<int32_t>(busy_until + 5);
    const uint32_t timestamp = static_cast<uint32_t>(sent * clock_hz / 1000);
    const int32_t expected = DelayTracker_Update(&tracker, timestamp, arrival);
    BottleneckResult result;
    BottleneckBank_Update(bank.get(), bytes, arrival, expected, &result);
    EXPECT_GE(result.rate_kbps, 0);
    EXPECT_LT(result.rate_kbps, cells);
    EXPECT_GE(result.ratio, 0.0f);
    EXPECT_LE(result.ratio, 1.0f);
    BwAccumulator_Add(&accumulator, result.rate_kbps, result.ratio >= confidence,
                      static_cast<uint32_t>(arrival), result.peak_queue_bytes,
                      result.peak_queue_ms);
  }
  BwAccumulatorReport report;
  BwAccumulator_Report(&accumulator, &report);
  return report;
}

TEST(BottleneckBankTest, SteadyBottleneckIsFoundRoughly) {
  struct Case {
    const char *name;
    int cells;
    int32_t clock_hz;
    float confidence;
    int send_kbps;
    int link_kbps;
  } cases[] = {
      {"video over 300 kbit/s", 4000, 90000, 0.5f, 450, 300},
      {"video over 1000 kbit/s", 4000, 90000, 0.5f, 1500, 1000},
      {"audio over 100 kbit/s", 200, 48000, 0.75f, 150, 100},
  };
  for (const Case &c : cases) {
    BwAccumulatorReport report = OverBottleneck(c.cells, c.clock_hz, c.confidence, c.send_kbps,
                                                c.link_kbps, 30000, 1000, 30);
    EXPECT_GT(report.limited_ms, 5000) << c.name;
    EXPECT_GT(report.mean_rate, c.link_kbps * 3 / 4) << c.name;
    EXPECT_LT(report.mean_rate, c.link_kbps * 4 / 3) << c.name;
    EXPECT_GT(report.maximum_queue_bytes, 0) << c.name;
  }
}

TEST(BwAccumulatorTest, WeighsByTimeAndClearsOnReport) {
  BwAccumulator accumulator;
  BwAccumulator_Add(&accumulator, 500, true, 1000, 100, 10); // the first add measures nothing
  BwAccumulator_Add(&accumulator, 300, true, 1100, 200, 20);
  BwAccumulator_Add(&accumulator, 900, false, 1400, 0, 0);
  BwAccumulator_Add(&accumulator, 600, true, 1700, 400, 50);
  BwAccumulator_Add(&accumulator, 100, false, 9000, 0, 0); // a step counts at most 1000 ms
  BwAccumulatorReport report;
  BwAccumulator_Report(&accumulator, &report);
  EXPECT_EQ(report.limited_ms, 400);
  EXPECT_EQ(report.other_ms, 1300);
  EXPECT_EQ(report.mean_rate, (300 * 100 + 600 * 300 + 200) / 400);
  EXPECT_EQ(report.minimum_rate, 300);
  EXPECT_EQ(report.maximum_rate, 600);
  EXPECT_EQ(report.mean_queue_bytes, (200 * 100 + 400 * 300) / 400);
  EXPECT_EQ(report.mean_queue_ms, (20 * 100 + 50 * 300 + 200) / 400);
  EXPECT_EQ(report.maximum_queue_ms, 50);
  EXPECT_EQ(report.maximum_queue_bytes, 400);
  BwAccumulator_Report(&accumulator, &report);
  EXPECT_EQ(report.limited_ms, 0);
  EXPECT_EQ(report.mean_rate, 0);
  EXPECT_EQ(report.maximum_rate, 0);
}

TEST(RateSamplerTest, SamplesOncePerSecondAndReportsPercentiles) {
  RateSampler sampler;
  RateSummary summary;
  RateSampler_Report(&sampler, &summary);
  EXPECT_EQ(summary.mean, 0);
  EXPECT_EQ(summary.p95, 0);

  // 20 one-second windows of 10, 20, ... 200 kbit/s, shuffled.
  const int order[20] = {7, 3, 19, 0, 12, 5, 16, 9, 1, 14, 18, 2, 11, 6, 17, 4, 13, 8, 15, 10};
  uint32_t now = 50000;
  for (int k = 0; k <= 20; ++k, now += 1001)
    RateSampler_Add(&sampler, k < 20 ? static_cast<uint32_t>((order[k] + 1) * 10 * 125) : 1, now);
  RateSampler_Report(&sampler, &summary);
  EXPECT_EQ(summary.mean, 105);
  EXPECT_EQ(summary.minimum, 10);
  EXPECT_EQ(summary.maximum, 200);
  EXPECT_EQ(summary.p5, 20);   // position 1
  EXPECT_EQ(summary.p25, 60);  // position 5
  EXPECT_EQ(summary.p50, 110); // position 10
  EXPECT_EQ(summary.p75, 160); // position 15
  EXPECT_EQ(summary.p95, 200); // position 19
  RateSampler_Report(&sampler, &summary);
  EXPECT_EQ(summary.maximum, 0) << "cleared by the report";

  // A window without bytes gives no sample of 0.
  RateSampler_Add(&sampler, 1250, now);
  RateSampler_Add(&sampler, 0, now + 1500);
  RateSampler_Add(&sampler, 0, now + 3000);
  RateSampler_Add(&sampler, 0, now + 4600);
  RateSampler_Report(&sampler, &summary);
  EXPECT_EQ(summary.minimum, 10);
  EXPECT_EQ(summary.mean, 10);
}

} // namespace
} // namespace webrtc
