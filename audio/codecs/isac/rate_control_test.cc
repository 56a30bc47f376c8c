/*
 * Pins the numeric behaviour of the bandwidth estimator and the send-side rate model. The tests
 * drive one structure packet by packet, or set its fields directly, and compare rates, delays,
 * minimum sizes and counters with values worked out by hand. Each structure is initialised first,
 * and results depend on the number and order of calls since then.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audio/codecs/isac/bandwidth_estimator.h"
#include "audio/codecs/isac/rate_model.h"

namespace webrtc {
namespace {

TEST(IsacBandwidthEstimatorTest, InitialStateGivesItsRatesAndDelay) {
  IsacBandwidthEstimator estimator;
  IsacBwe_Init(&estimator);
  EXPECT_EQ(20000, IsacBwe_DownlinkRate(&estimator));
  EXPECT_EQ(20000, IsacBwe_UplinkRate(&estimator));
  EXPECT_EQ(10, IsacBwe_UplinkDelay(&estimator));
}

// The first four indices are pinned exactly; over all 40 packets up to four may fall outside 6 and
// 7.
TEST(IsacBandwidthEstimatorTest, ReportIndicesAlternateAroundTheRate) {
  IsacBandwidthEstimator estimator;
  IsacBwe_Init(&estimator);
  std::vector<int> indices;
  for (int packet = 0; packet < 40; ++packet) {
    // quantised_rate is read after the call, so the check covers the average as it stands after
    // each report.
    indices.push_back(IsacBwe_ReportIndex(&estimator));
    // The averaged rate stays close to 20000 bit/s (Q7).
    EXPECT_NEAR(20000, estimator.quantised_rate >> 7, 1000) << packet;
  }
  EXPECT_EQ((std::vector<int>{7, 6, 7, 6}), std::vector<int>(indices.begin(), indices.begin() + 4));
  int sixes_and_sevens = 0;
  for (int index : indices) {
    EXPECT_LT(index, 12) << "delay bit stays 0";
    sixes_and_sevens += index == 6 || index == 7;
  }
  EXPECT_GE(sixes_and_sevens, 36);
}

// The rows lie below, above and inside the ranges 10000 to 32000 for the rates and 5 to 25 for the
// delay. The send average is set in Q7 and the send delay in Q9, while the received bandwidth is a
// plain number: 40 << 9 is a delay of 40 and reads back as 25.
TEST(IsacBandwidthEstimatorTest, RatesAreClampedToTheirRanges) {
  struct Case {
    int32_t received;
    int32_t send_average;
    int32_t send_delay;
    int32_t downlink;
    int32_t uplink;
    int32_t delay;
  };
  const Case cases[] = {
      {5000, 5000 << 7, 1 << 9, 10000, 10000, 5},
      {40000, 40000 << 7, 40 << 9, 32000, 32000, 25},
      {25000, 25000 << 7, 17 << 9, 25000, 25000, 17},
  };
  for (const Case &c : cases) {
    IsacBandwidthEstimator estimator;
    IsacBwe_Init(&estimator);
    estimator.received_bandwidth = c.received;
    estimator.send_bandwidth = c.send_average;
    estimator.send_delay = c.send_delay;
    EXPECT_EQ(c.downlink, IsacBwe_DownlinkRate(&estimator)) << c.received;
    EXPECT_EQ(c.uplink, IsacBwe_UplinkRate(&estimator)) << c.received;
    EXPECT_EQ(c.delay, IsacBwe_UplinkDelay(&estimator)) << c.received;
  }
}

TEST(IsacRateModelTest, StartupPacketsGetTheirMinimumSize) {
  for (int16_t frame : {480, 960}) {
    IsacRateModel model;
    IsacRate_Init(&model);
    for (int packet = 1; packet <= 40; ++packet) {
      // Has to be read before the call, which decrements the counter that decides whether this
      // packet belongs to a burst.
      const bool burst = model.burst_counter != 0 && model.init_counter == 0;
      const int16_t min_bytes = IsacRate_MinBytes(&model, 20, frame, 32000, 10);
      if (packet <= 15) {
        // Packets 11 to 15 are sized for 20000 bit/s: 480 * 20000 / 128000 = 75 bytes, and 150 for
        // 960 samples.
        EXPECT_EQ(packet <= 10 ? 0 : frame / 480 * 75, min_bytes) << frame << " packet " << packet;
      } else if (!burst) {
        EXPECT_EQ(0, min_bytes) << frame << " packet " << packet;
      }
    }
  }
}

// 800 ms without exceeding the bottleneck allow a burst of three packets sized up towards the
// delay budget; a stream that keeps exceeding it never earns one.
TEST(IsacRateModelTest, BurstsFollowQuietPeriodsOnly) {
  IsacRateModel model;
  IsacRate_Init(&model);
  int burst_packets = 0;
  // 27 quiet packets of 30 ms bring exceeded_ago to 810, past the 800 limit, so the first burst
  // starts with the 28th of these 60 packets.
  for (int packet = 0; packet < 60; ++packet) {
    const bool burst = model.burst_counter != 0 && model.init_counter == 0;
    const int16_t min_bytes = IsacRate_MinBytes(&model, 20, 480, 20000, 20);
    if (burst) {
      ++burst_packets;
      EXPECT_GT(min_bytes, 20) << packet;
    }
    EXPECT_LE(model.still_buffered, 2000);
    EXPECT_GE(model.still_buffered, 0);
  }
  EXPECT_GE(burst_packets, 3);

  IsacRateModel busy;
  IsacRate_Init(&busy);
  for (int packet = 0; packet < 150; ++packet) {
    // 120 bytes every 30 ms: 32 kbit/s over a 20 kbit/s bottleneck.
    IsacRate_MinBytes(&busy, 120, 480, 20000, 20);
    EXPECT_EQ(0, busy.burst_counter) << packet;
    EXPECT_LE(busy.still_buffered, 2000);
  }
  // Each packet adds 120 * 8000 / 20000 - 30 = 18 ms to the queue, so from 1 ms it reaches the
  // 2000 ms ceiling at the 112th packet.
  EXPECT_EQ(2000, busy.still_buffered);
  EXPECT_EQ(-1, IsacRate_MinBytes(&busy, 120, 320, 20000, 10));
  EXPECT_EQ(-1, IsacRate_MinBytes(&busy, 120, 480, 0, 10));
}

TEST(IsacRateModelTest, InstantaneousUpdateEndsStartupAndNeverGoesNegative) {
  IsacRateModel model;
  IsacRate_Init(&model);
  IsacRate_Update(&model, 0, 960, 32000);
  EXPECT_EQ(0, model.init_counter);
  EXPECT_EQ(0, model.still_buffered);
  IsacRate_Update(&model, 400, 480, 10000);
  // The first update took the queue from 1 ms to 0, as 60 ms drained and nothing was added, so
  // only this packet counts: 320 - 30 = 290 ms.
  EXPECT_EQ(400 * 8000 / 10000 - 30, model.still_buffered);
}

TEST(IsacRateModelTest, FrameLengthAndSnrTarget) {
  struct Case {
    int16_t bottleneck;
    int16_t frame;
    int16_t next;
  };
  // Each threshold is tried on both sides. Between 18000 and 26999 the current length is kept,
  // whichever it is.
  const Case cases[] = {
      {17999, 480, 960}, {18000, 480, 480}, {26999, 960, 960}, {27000, 960, 480}, {20000, 320, -1}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.next, IsacRate_NextFrameLength(c.bottleneck, c.frame)) << c.bottleneck;
  }
  const int16_t scaled = static_cast<int16_t>((32000 * 901) >> 10);
  EXPECT_EQ(28156, scaled);
  // 28156 * 500 >> 10 is 13748, less 22500.
  EXPECT_EQ(-8752, IsacRate_SnrTarget(scaled, 480));
  EXPECT_EQ(-8752, IsacRate_SnrTarget(scaled, 960));
  EXPECT_EQ(-1, IsacRate_SnrTarget(scaled, 640));
}

} // namespace
} // namespace webrtc
