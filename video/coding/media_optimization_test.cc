#include "video/coding/media_optimization.h"

#include <gtest/gtest.h>

#include <cmath>

#include "media/video_frame_type.h"
#include "testing/fake_clock.h"
#include "video/coding/frame_drop_bucket.h"
#include "video/coding/smoothed_value.h"
#include "video/coding/video_decimator.h"

namespace webrtc {
namespace {

TEST(SmoothedValueTest, FirstSampleThenWeightedAndCapped) {
  SmoothedValue value(0.5f);
  EXPECT_EQ(value.value(), -1);
  value.Apply(1, 10);
  EXPECT_EQ(value.value(), 10);
  value.Apply(1, 20);
  EXPECT_FLOAT_EQ(value.value(), 15);
  value.Apply(2, 35); // weight 0.25
  EXPECT_FLOAT_EQ(value.value(), 0.25f * 15 + 0.75f * 35);
  value.Apply(0, 1000);
  EXPECT_FLOAT_EQ(value.value(), 0.25f * 15 + 0.75f * 35);
  value.SetCap(12);
  value.Apply(1, 20);
  EXPECT_EQ(value.value(), 12);
  value.Reset(0.9f);
  EXPECT_EQ(value.value(), -1);
  value.Apply(1, 50);
  EXPECT_EQ(value.value(), 12); // the cap stays
}

TEST(TableBitrateTest, RowsScalingAndComplexity) {
  struct Case {
    uint32_t area;
    int32_t complexity;
    int32_t kbps;
  } cases[] = {
      {4800, 0, 100},     {2400, 0, 50},    {19200, 0, 120},
      {101376, 0, 380},   {76800, 0, 288}, // scaled from the first row at least as large
      {3000000, 0, 3617},                  // past the last row: scaled from it
      {4800, -12, 300},   {4800, -11, 200}, {4800, -9, 200},
      {4800, -8, 150},    {4800, -7, 150},  {4800, -6, 100},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TableBitrate(c.area, c.complexity), c.kbps) << c.area << " " << c.complexity;
  EXPECT_EQ(VCMMediaOptimization::RequiredBitrate(3200, 25, 0), 100);
}

TEST(FrameDropBucketTest, LowerRateScalesTheLevel) {
  FrameDropBucket bucket;
  bucket.SetRate(300);
  bucket.Fill(15000, false); // 120 kbit
  EXPECT_FLOAT_EQ(bucket.level(), 120);
  bucket.SetRate(100);
  EXPECT_FLOAT_EQ(bucket.level(), 40);
  EXPECT_FLOAT_EQ(bucket.size(), 50);
}

TEST(FrameDropBucketTest, LargeKeyFrameAddsOnlyItsExcessAndIsPaidBack) {
  FrameDropBucket bucket;
  bucket.SetRate(300);
  bucket.Fill(10000, true); // 80 kbit: the first key frame is the average itself
  EXPECT_FLOAT_EQ(bucket.level(), 0);
  bucket.Fill(20000, true); // 160 kbit against an average of 88
  EXPECT_NEAR(bucket.level(), 160 - (0.9f * 80 + 0.1f * 160), 1e-3);
  const float after_key = bucket.level();
  // Each following frame leaks less than its share: part of the key frame is kept back.
  bucket.Leak(30);
  EXPECT_GT(bucket.level(), std::max(0.0f, after_key - 10));
}

TEST(FrameDropBucketTest, OverfullBucketDrops) {
  FrameDropBucket bucket;
  bucket.SetRate(100);
  EXPECT_FALSE(bucket.Drop());
  bucket.Fill(10000, false); // 80 kbit, above the 50 kbit size
  bucket.Leak(30);
  EXPECT_TRUE(bucket.Drop());
}

class MediaOptimizationTest : public ::testing::Test {
protected:
  talk_base::ScopedFakeClock clock_;
  VCMMediaOptimization optimization_;
};

TEST_F(MediaOptimizationTest, IncomingFrameRate) {
  optimization_.DropFrame();
  EXPECT_EQ(optimization_.IncomingFrameRate(), 3);
  optimization_.DropFrame(); // same millisecond
  EXPECT_EQ(optimization_.IncomingFrameRate(), 15);

  VCMMediaOptimization steady;
  for (int i = 0; i < 61; ++i) {
    clock_.AdvanceTimeMillis(i % 3 == 0 ? 34 : 33);
    steady.DropFrame();
  }
  EXPECT_EQ(steady.IncomingFrameRate(), 30);
}

TEST_F(MediaOptimizationTest, AreaQuadruplesOnAmpleRateAndSmallPicturesAreNeverQuartered) {
  const uint32_t qvga = 320 * 240;
  uint32_t dropped = 0;
  uint32_t area = 0;
  for (int i = 0; i < 30; ++i) {
    clock_.AdvanceTimeMillis(33);
    optimization_.DropFrame();
  }
  optimization_.SetTargetBitrate(3000);
  EXPECT_EQ(optimization_.AdjustOutgoingSize(qvga, &area, 0, &dropped, 0), 3000);
  EXPECT_EQ(area, qvga * 4);

  // Within ten seconds of the decision nothing changes, however low the rate.
  optimization_.SetTargetBitrate(10);
  clock_.AdvanceTimeMillis(5000);
  optimization_.AdjustOutgoingSize(qvga, &area, 0, &dropped, 0);
  EXPECT_EQ(area, qvga);
  clock_.AdvanceTimeMillis(5001);
  optimization_.AdjustOutgoingSize(qvga, &area, 0, &dropped, 0);
  EXPECT_EQ(area, qvga / 4);

  optimization_.SetTargetBitrate(10);
  optimization_.AdjustOutgoingSize(160 * 120, &area, 0, &dropped, VCMMediaOptimization::kDecideNow);
  EXPECT_EQ(area, 160u * 120);
}

// A 30 fps camera under a 24 fps cap gives 22.5 fps, not 24: the kept frames lie 33 or 67 ms
// apart, and the smoothed interval keeps the next one only once it has risen past the cap's.
TEST(VideoDecimatorTest, KeepsAFifteenFpsSourceHalvesThirtyAndCapsThirtyToTwentyTwoAndAHalf) {
  struct Case {
    double source_fps;
    uint32_t max_fps;
    int kept_min, kept_max;         // of 150 frames
    float estimated_fps, tolerance; // the smoothed estimate swings with the 33/67 ms pattern
  } cases[] = {
      {15, 15, 148, 150, 15, 1.5f}, {30, 15, 70, 80, 15, 1.5f}, {30, 24, 110, 115, 22.5f, 2.5f}};
  for (const Case &c : cases) {
    VPMVideoDecimator decimator;
    decimator.SetMaxFrameRate(c.max_fps);
    int kept = 0;
    for (int i = 0; i < 150; ++i) {
      const uint32_t t = 100000 + static_cast<uint32_t>(std::lround(i * 1000.0 / c.source_fps));
      kept += decimator.DropFrame(t) ? 0 : 1;
    }
    EXPECT_GE(kept, c.kept_min) << c.source_fps << " to " << c.max_fps;
    EXPECT_LE(kept, c.kept_max) << c.source_fps << " to " << c.max_fps;
    EXPECT_NEAR(decimator.EstimatedFrameRate(), c.estimated_fps, c.tolerance)
        << c.source_fps << " to " << c.max_fps;
  }
  VPMVideoDecimator clamped;
  clamped.SetMaxFrameRate(100);
  EXPECT_FALSE(clamped.DropFrame(1000));
}

} // namespace
} // namespace webrtc
