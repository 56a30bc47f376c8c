// Two layers without inter-layer prediction: ffmpeg (a black box, which skips NAL unit types 14,
// 15 and 20) gives the half-size base layer's reconstruction, and our own decoder, fed only the
// subset SPS, its PPS and the type 20 slices, gives the enhancement layer's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "video/h264/decoder/test_streams.h"
#include "video/h264/encoder/encoder_test_support.h"
#include "video/h264/encoder/sw_h264_encoder_inspect.h"
#include "video/h264/encoder/sw_h264_preprocess.h"

namespace {

int NalType(const std::vector<uint8_t> &unit) { return unit[4] & 31; }
// A PPS's pic_parameter_set_id when it is 0 or 1 (ue(v) "1" or "010"), else -1.
int SmallPpsId(const std::vector<uint8_t> &unit) {
  return (unit[5] & 0x80) ? 0 : (unit[5] >> 5) == 2 ? 1 : -1;
}

TEST(SwH264TwoLayers, BaseLayerThroughFfmpegEnhancementThroughOurs) {
  const int width = 176, height = 144, frames = 5;
  const std::vector<uint8_t> video = MakeSourceVideo(width, height, frames);
  SwH264EncoderConfig config = {};
  config.width = width;
  config.height = height;
  config.layer_count = 2;
  config.long_term_slots = 1;
  TestEncoder encoder(config);
  ASSERT_TRUE(encoder.ok());
  SwH264FrameParams params = {};
  params.speed = 4;
  params.target_bytes = 3000;
  // The base layer's pictures are 88 x 72.
  const int base_width = 88, base_height = 72;
  std::vector<uint8_t> base_reconstruction;
  const int types[frames] = {6, 2, 4, 3, 2};
  for (int i = 0; i < frames; ++i) {
    params.frame_type = types[i];
    ASSERT_EQ(0, encoder.Encode(video, i, params)) << "picture " << i;
    std::vector<uint8_t> base(base_width * base_height * 3 / 2);
    SwH264EncoderLayerReconstruction(encoder.persistent(), 0, base.data());
    base_reconstruction.insert(base_reconstruction.end(), base.begin(), base.end());
  }
  const std::vector<std::vector<uint8_t>> units = SplitNalUnits(encoder.stream());
  // IDR: SPS, PPS, subset SPS, PPS, then prefix + base slice, then the type 20 slice.
  ASSERT_GE(units.size(), 7u);
  EXPECT_EQ(7, NalType(units[0]));
  EXPECT_EQ(8, NalType(units[1]));
  EXPECT_EQ(15, NalType(units[2]));
  EXPECT_EQ(8, NalType(units[3]));
  EXPECT_EQ(14, NalType(units[4]));
  EXPECT_EQ(5, NalType(units[5]));
  EXPECT_EQ(20, NalType(units[6]));

  std::string messages;
  EXPECT_TRUE(DecodeWithFfmpeg(encoder.stream(), &messages) == base_reconstruction)
      << "ffmpeg differs at "
      << FirstDifference(DecodeWithFfmpeg(encoder.stream()), base_reconstruction, base_width,
                         base_height);
  EXPECT_EQ("", messages);

  std::vector<std::vector<uint8_t>> enhancement;
  for (const std::vector<uint8_t> &unit : units)
    if (NalType(unit) == 15 || NalType(unit) == 20 || (NalType(unit) == 8 && SmallPpsId(unit) == 1))
      enhancement.push_back(unit);
  const DecodedStream ours = DecodeWithOurs(JoinNalUnits(enhancement));
  EXPECT_TRUE(ours.frames == encoder.reconstruction())
      << "own decoder differs at "
      << FirstDifference(ours.frames, encoder.reconstruction(), width, height);
}

TEST(SwH264TwoLayers, ScalerHalvesByAveraging) {
  // 2 : 1 reduction samples midway: 10 20 / 30 40 give 25.
  const uint8_t source[4] = {10, 20, 30, 40};
  uint8_t out[4 * 3] = {};
  SwH264ScalePlane(out, 4, 3, source, 2, 2, 1, 1, 2, 2);
  EXPECT_EQ(25, out[0]);
  EXPECT_EQ(25, out[3]) << "rows continue with their last sample";
  EXPECT_EQ(25, out[8]) << "rows below repeat the last row";
}

} // namespace
