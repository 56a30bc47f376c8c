#include "video/coding/h264_encoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/test_pattern.h"

namespace webrtc {
namespace {

constexpr uint32_t kWidth = 96;
constexpr uint32_t kHeight = 64;
constexpr int32_t kNoPrediction =
    kFlagNoPredictFromLast | kFlagNoPredictFromGolden | kFlagNoPredictFromAlternate;

class CollectingObserver : public VideoEncoderObserver {
public:
  void OnEncoded(const EncodedImage &image, const uint8_t *, size_t length,
                 const RTPFragmentationHeader *fragmentation) override {
    images.push_back(image);
    EXPECT_GT(length, 0u);
    EXPECT_EQ(fragmentation, nullptr);
  }
  std::vector<EncodedImage> images;
};

VideoCodec Settings(bool single_reference = false) {
  VideoCodec settings;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.maxFramerate = 30;
  settings.maxBitrate = 2000;
  settings.complexity = -6;
  settings.singleReference = single_reference;
  return settings;
}

TEST(H264EncoderTest, SpeedPresetTable) {
  const struct {
    int32_t value;
    int32_t preset;
  } rows[] = {{-16, 7}, {-10, 7}, {-9, 6}, {-8, 5}, {-7, 4}, {-6, 3}, {-5, 2},
              {-4, 1},  {-3, 0},  {-1, 0}, {0, 3},  {5, 3},  {-17, 3}};
  for (const auto &row : rows)
    EXPECT_EQ(H264Encoder::SpeedPreset(row.value), row.preset) << row.value;
}

TEST(H264EncoderTest, WorkerCountFollowsLoadAndProcessors) {
  const struct {
    uint32_t fps, width, height, processors, mhz;
    int32_t workers;
  } rows[] = {
      {30, 1280, 720, 8, 0, 1},    // clock unknown
      {30, 1280, 720, 0, 2000, 1}, // processors unknown
      {30, 352, 288, 8, 2000, 1},  // light load: 0.38^2 -> 0, +1
      {30, 1280, 720, 8, 2000, 4}, // 3.456^2 -> 12, +1, at most 4
      {30, 1280, 720, 3, 2000, 2}, // at most processors - 1
      {30, 1280, 720, 1, 2000, 1}, // processors - 1 is 0
      {30, 1280, 720, 8, 4000, 4}, // 1.728^2 -> 3, +1
      {15, 1280, 720, 8, 4000, 2}, // 0.864^2 -> 1, +1
  };
  for (const auto &row : rows)
    EXPECT_EQ(H264Encoder::WorkerCount(row.fps, row.width, row.height, row.processors, row.mhz),
              row.workers)
        << row.width << "x" << row.height << " on " << row.processors << " at " << row.mhz;
}

TEST(H264EncoderTest, FlagsChooseReferencesSlotsAndLayers) {
  struct Step {
    const char *name;
    int32_t flags;
    int32_t ref_slot;
    int32_t store_slot;
    uint8_t layer_flag;
    int32_t frame_type;
  } steps[] = {
      {"first frame is key whatever the flags", 0, -1, 1, 0, kVideoFrameKey},
      {"from last: layer 1, not stored", 0, 1, -1, 1, kVideoFrameDelta},
      {"from last: layer 0, stored", 0, 1, 0, 0, kVideoFrameDelta},
      {"from last: layer 1 again", 0, 0, -1, 1, kVideoFrameDelta},
      {"from golden, refreshing alternate", kFlagNoPredictFromLast | kFlagRefreshAlternate, 1, 2, 0,
       kVideoFrameGolden},
      {"from golden, alternate kept", kFlagNoPredictFromLast | kFlagNoUpdateAlternate, 1, 0, 0,
       kVideoFrameDelta},
      {"from alternate, refreshing golden",
       kFlagNoPredictFromLast | kFlagNoPredictFromGolden | kFlagRefreshGolden, 2, 1, 0,
       kVideoFrameGolden},
      {"no reference allowed: key", kNoPrediction, -1, 1, 0, kVideoFrameKey},
      {"alternate invalid after the key: key", kFlagNoPredictFromLast | kFlagNoPredictFromGolden,
       -1, 1, 0, kVideoFrameKey},
  };
  CollectingObserver observer;
  H264Encoder encoder(&observer);
  ASSERT_TRUE(encoder.InitEncode(Settings(), 0));
  ASSERT_TRUE(encoder.SetRates(900, 30, 0));
  uint32_t index = 0;
  for (const Step &step : steps) {
    ASSERT_EQ(encoder.Encode(step.flags, TestPatternFrame(kWidth, kHeight, index++)), 0)
        << step.name;
    EXPECT_EQ(encoder.frame_params().ref_slot, step.ref_slot) << step.name;
    EXPECT_EQ(encoder.frame_params().store_slot, step.store_slot) << step.name;
    EXPECT_EQ(observer.images.back().layer_flag, step.layer_flag) << step.name;
    EXPECT_EQ(observer.images.back().frame_type, step.frame_type) << step.name;
  }
}

TEST(H264EncoderTest, FrameBudgetFromTargetAndKeyFrameFloor) {
  const struct {
    uint32_t kbps, fps;
    int32_t flags;
    int32_t target_bytes;
  } rows[] = {
      {900, 30, 0, 3750},
      {900, 30, kFlagKeyFrame, 3750},
      {900, 5, kFlagKeyFrame, 7500},
      {5000, 30, 0, 2000 * 1000 / 8 / 30}, // limited to the maximum
  };
  for (const auto &row : rows) {
    CollectingObserver observer;
    H264Encoder encoder(&observer);
    ASSERT_TRUE(encoder.InitEncode(Settings(), 0));
    ASSERT_TRUE(encoder.SetRates(row.kbps, row.fps, 0));
    ASSERT_EQ(encoder.Encode(kFlagKeyFrame, TestPatternFrame(kWidth, kHeight, 0)), 0);
    ASSERT_EQ(encoder.Encode(row.flags, TestPatternFrame(kWidth, kHeight, 1)), 0);
    EXPECT_EQ(encoder.frame_params().target_bytes, row.target_bytes) << row.kbps << "/" << row.fps;
    EXPECT_EQ(encoder.frame_params().qp_min, 16);
    EXPECT_EQ(encoder.frame_params().qp_max, 36);
  }
}

TEST(H264EncoderTest, SingleReferenceModeUsesOnlyKeyAndPlainPredictedFrames) {
  CollectingObserver observer;
  H264Encoder encoder(&observer);
  ASSERT_TRUE(encoder.InitEncode(Settings(true), 0));
  ASSERT_TRUE(encoder.SetRates(900, 30, 0));
  const int32_t flags[] = {0, kFlagNoPredictFromLast | kFlagRefreshAlternate, 0, kFlagKeyFrame};
  const int32_t kinds[] = {kSwH264FrameIdr, kSwH264FrameP, kSwH264FrameP, kSwH264FrameIdr};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(encoder.Encode(flags[i], TestPatternFrame(kWidth, kHeight, i)), 0) << i;
    EXPECT_EQ(encoder.frame_params().frame_type, kinds[i]) << i;
    EXPECT_EQ(encoder.frame_params().speed, 9) << i;
  }
}

TEST(H264EncoderTest, RefusesWhatItCannotEncode) {
  CollectingObserver observer;
  H264Encoder encoder(&observer);
  EXPECT_EQ(encoder.Encode(0, TestPatternFrame(kWidth, kHeight, 0)), 1) << "not initialised";
  EXPECT_FALSE(encoder.SetRates(900, 30, 0));
  VideoCodec empty = Settings();
  empty.width = 0;
  EXPECT_FALSE(encoder.InitEncode(empty, 0));
  ASSERT_TRUE(encoder.InitEncode(Settings(), 0));
  EXPECT_FALSE(encoder.SetRates(0, 30, 0));
  EXPECT_FALSE(encoder.SetRates(900, 0, 0));
  EXPECT_EQ(encoder.Encode(0, TestPatternFrame(kWidth + 16, kHeight, 0)), 1) << "wrong size";
  VideoFrame short_frame = TestPatternFrame(kWidth, kHeight, 0);
  short_frame.SetLength(short_frame.length - 1);
  EXPECT_EQ(encoder.Encode(0, short_frame), 1) << "short buffer";
  EXPECT_TRUE(observer.images.empty());
}

} // namespace
} // namespace webrtc
