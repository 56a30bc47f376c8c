// Two layers: ffmpeg (a black box, which skips NAL unit types 14, 15 and 20) gives the half-size
// base layer's reconstruction, and our own decoder the enhancement layer's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "video/h264/decoder/nal_unit.h"
#include "video/h264/decoder/parameter_sets.h"
#include "video/h264/decoder/slice_header.h"
#include "video/h264/decoder/test_streams.h"
#include "video/h264/encoder/encoder_test_support.h"
#include "video/h264/encoder/sw_h264_encoder_inspect.h"
#include "video/h264/encoder/sw_h264_preprocess.h"
#include "video/h264/encoder/sw_h264_thread_pool.h"

namespace {

int NalType(const std::vector<uint8_t> &unit) { return unit[4] & 31; }
// A PPS's pic_parameter_set_id when it is 0 or 1 (ue(v) "1" or "010"), else -1.
int SmallPpsId(const std::vector<uint8_t> &unit) {
  return (unit[5] & 0x80) ? 0 : (unit[5] >> 5) == 2 ? 1 : -1;
}

struct TwoLayerCase {
  const char *name;
  int width;
  int height;
  uint32_t inter_layer_prediction;
  int thread_count;
  int max_slice_bytes;
  std::vector<int> frame_types;
};

// Without inter-layer prediction the enhancement layer also decodes alone (subset SPS, its PPS
// and the type 20 slices). With it, every macroblock of an intra picture's enhancement slices
// is predicted from the upsampled base layer (type 7 is an intra picture that is not an IDR
// one), and only the whole stream gives the enhancement layer's pictures.
const TwoLayerCase kTwoLayerCases[] = {
    {"alone", 176, 144, 0, 1, 0, {6, 2, 4, 3, 2}},
    {"base_mode", 176, 144, 1, 1, 0, {6, 2, 1, 7, 2, 6}},
    {"base_mode_cropped", 72, 40, 1, 1, 0, {6, 2, 7, 2}},
    {"base_mode_two_slices", 176, 144, 1, 2, 0, {6, 2, 7}},
    {"base_mode_small_slices", 176, 144, 1, 1, 300, {6, 2, 7}},
};

SwH264EncoderConfig TwoLayerConfig(const TwoLayerCase &c) {
  SwH264EncoderConfig config = {};
  config.width = c.width;
  config.height = c.height;
  config.copy_input = (c.width % 16 || c.height % 16) ? 1 : 0;
  config.layer_count = 2;
  config.long_term_slots = 1;
  config.inter_layer_prediction = c.inter_layer_prediction;
  config.thread_count = c.thread_count;
  if (c.thread_count >= 2)
    config.run_jobs = SwH264ThreadPoolRun;
  return config;
}

// The stream of the case's pictures at 2000 bytes each; empty when the encoder fails.
std::vector<uint8_t> SmallStream(const TwoLayerCase &c, const SwH264EncoderConfig &config) {
  const int frames = static_cast<int>(c.frame_types.size());
  const std::vector<uint8_t> video = MakeSourceVideo(c.width, c.height, frames);
  TestEncoder encoder(config);
  if (!encoder.ok())
    return {};
  SwH264FrameParams params = {};
  params.speed = 4;
  params.target_bytes = 2000;
  for (int i = 0; i < frames; ++i) {
    params.frame_type = c.frame_types[i];
    if (encoder.Encode(video, i, params) != 0)
      return {};
  }
  return encoder.stream();
}

std::vector<std::vector<uint8_t>> UnitsWhere(const std::vector<std::vector<uint8_t>> &units,
                                             bool (*keep)(const std::vector<uint8_t> &)) {
  std::vector<std::vector<uint8_t>> kept;
  for (const std::vector<uint8_t> &unit : units)
    if (keep(unit))
      kept.push_back(unit);
  return kept;
}

TEST(SwH264TwoLayers, BaseLayerThroughFfmpegEnhancementThroughOurs) {
  for (const TwoLayerCase &c : kTwoLayerCases) {
    SCOPED_TRACE(c.name);
    const int frames = static_cast<int>(c.frame_types.size());
    const std::vector<uint8_t> video = MakeSourceVideo(c.width, c.height, frames);
    SwH264EncoderConfig config = TwoLayerConfig(c);
    SwH264ThreadPool *pool = c.thread_count >= 2 ? SwH264ThreadPoolCreate(c.thread_count) : nullptr;
    config.pool = pool;
    TestEncoder encoder(config);
    ASSERT_TRUE(encoder.ok());
    SwH264FrameParams params = {};
    params.speed = 4;
    params.target_bytes = 3000;
    params.max_slice_bytes = c.max_slice_bytes;
    // The base layer's sizes are halved and rounded up to even.
    const int base_width = c.width / 2 + ((c.width / 2) & 1);
    const int base_height = c.height / 2 + ((c.height / 2) & 1);
    std::vector<uint8_t> base_reconstruction;
    for (int i = 0; i < frames; ++i) {
      params.frame_type = c.frame_types[i];
      ASSERT_EQ(0, encoder.Encode(video, i, params)) << "picture " << i;
      std::vector<uint8_t> base(base_width * base_height * 3 / 2);
      SwH264EncoderLayerReconstruction(encoder.persistent(), 0, base.data());
      base_reconstruction.insert(base_reconstruction.end(), base.begin(), base.end());
    }
    if (pool)
      SwH264ThreadPoolDestroy(pool, c.thread_count);
    const std::vector<std::vector<uint8_t>> units = SplitNalUnits(encoder.stream());
    // IDR: SPS, PPS, subset SPS, PPS, then prefix + base slice(s), then the type 20 slice(s).
    ASSERT_GE(units.size(), 7u);
    const int order[6] = {7, 8, 15, 8, 14, 5};
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(order[i], NalType(units[i])) << "unit " << i;

    std::string messages;
    const std::vector<uint8_t> ffmpeg = DecodeWithFfmpeg(encoder.stream(), &messages);
    EXPECT_TRUE(ffmpeg == base_reconstruction)
        << "ffmpeg differs at "
        << FirstDifference(ffmpeg, base_reconstruction, base_width, base_height);
    EXPECT_EQ("", messages);

    // In one call and a unit per call (units held across calls take other paths).
    for (bool unit_per_call : {false, true}) {
      const DecodedStream whole = DecodeWithOurs(encoder.stream(), unit_per_call);
      EXPECT_TRUE(whole.frames == encoder.reconstruction())
          << "own decoder on the whole stream differs at "
          << FirstDifference(whole.frames, encoder.reconstruction(), c.width, c.height)
          << (unit_per_call ? ", a unit per call" : "");
    }
    const DecodedStream alone = DecodeWithOurs(JoinNalUnits(UnitsWhere(units, [](const auto &u) {
      return NalType(u) == 15 || NalType(u) == 20 || (NalType(u) == 8 && SmallPpsId(u) == 1);
    })));
    if (c.inter_layer_prediction) {
      EXPECT_FALSE(alone.frames == encoder.reconstruction())
          << "the enhancement layer must depend on the base layer";
      // Without its base layer's slices every enhancement picture still comes out.
      const DecodedStream no_base = DecodeWithOurs(JoinNalUnits(
          UnitsWhere(units, [](const auto &u) { return NalType(u) != 1 && NalType(u) != 5; })));
      EXPECT_EQ(frames, no_base.pictures);
    } else {
      EXPECT_TRUE(alone.frames == encoder.reconstruction())
          << "own decoder on the enhancement layer differs at "
          << FirstDifference(alone.frames, encoder.reconstruction(), c.width, c.height);
    }
  }
}

// A new base-layer sequence whose first slice is lost: the base layer's last picture went with
// the old sequence's storage, so the enhancement layer's intra picture has nothing to enlarge
// (it must not read the freed picture); every enhancement picture still comes out.
TEST(SwH264TwoLayers, LostFirstSliceOfANewBaseSequence) {
  std::vector<std::vector<uint8_t>> units;
  size_t second_start = 0;
  const TwoLayerCase sizes[] = {{"first", 64, 48, 1, 1, 0, {6, 2}},
                                {"second", 96, 64, 1, 1, 0, {6, 2}}};
  for (const TwoLayerCase &c : sizes) {
    const std::vector<uint8_t> stream = SmallStream(c, TwoLayerConfig(c));
    ASSERT_FALSE(stream.empty()) << c.name;
    second_start = units.size();
    const std::vector<std::vector<uint8_t>> more = SplitNalUnits(stream);
    units.insert(units.end(), more.begin(), more.end());
  }
  auto lost = std::find_if(units.begin() + static_cast<long>(second_start), units.end(),
                           [](const std::vector<uint8_t> &u) { return NalType(u) == 5; });
  ASSERT_NE(units.end(), lost);
  lost->resize(7); // the slice header breaks off after its picture fields
  const DecodedStream decoded = DecodeWithOurs(JoinNalUnits(units));
  EXPECT_EQ(4, decoded.pictures);
}

// The scalable header fields ffmpeg's trace_headers cannot read (NAL types 14, 15, 20), by the
// bytes of the prefix and header extensions and through our decoder's parsers.
TEST(SwH264TwoLayers, ScalableHeadersCarryTheirFields) {
  const TwoLayerCase c = {"headers", 64, 48, 1, 1, 0, {6, 2}};
  SwH264EncoderConfig config = TwoLayerConfig(c);
  config.sps_id = 1;
  const std::vector<uint8_t> stream = SmallStream(c, config);
  ASSERT_FALSE(stream.empty());
  std::vector<std::vector<uint8_t>> units = SplitNalUnits(stream);
  const std::vector<uint8_t> kIdrPrefix = {0x4E, 0xC0, 0x80, 0x17, 0x20};
  const std::vector<uint8_t> kPrefix = {0x4E, 0x80, 0x80, 0x17, 0x10};
  // svc_extension_flag, idr_flag; no_inter_layer_pred_flag 0, dependency_id 1; discardable,
  // output and reserved bits.
  const std::vector<uint8_t> kIdrExtension = {0x74, 0xC0, 0x10, 0x0F};
  const std::vector<uint8_t> kExtension = {0x74, 0x80, 0x10, 0x0F};
  std::vector<std::vector<uint8_t>> prefixes, extensions;
  SequenceParameterSet subset = {};
  bool have_subset = false;
  PictureParameterSet enhancement_pps = {};
  std::vector<SliceHeader> slices;
  std::vector<int32_t> idr_flags;
  for (std::vector<uint8_t> &unit : units) {
    const int type = NalType(unit);
    if (type == 14)
      prefixes.emplace_back(unit.begin() + 4, unit.end());
    if (type == 20)
      extensions.emplace_back(unit.begin() + 4, unit.begin() + 8);
    if (type != 15 && type != 8 && type != 20)
      continue;
    RbspReader reader;
    uint32_t consumed = 0;
    NalUnitHeader nal;
    ASSERT_EQ(0u,
              ExtractNalUnit(unit.data(), static_cast<uint32_t>(unit.size()), &reader, &consumed));
    ASSERT_EQ(0u, DecodeNalUnitHeader(&reader, &nal));
    if (type == 15) {
      ASSERT_EQ(0u, DecodeSeqParamSet(&reader, &subset, &kDefaultDecoderLimits));
      have_subset = true;
      continue;
    }
    if (type == 8) {
      PictureParameterSet pps = {};
      ASSERT_EQ(0u, DecodePicParamSet(&reader, &pps));
      if (pps.ppsId == 5)
        enhancement_pps = pps;
      else
        FreePicParamSetArrays(&pps);
      continue;
    }
    ASSERT_TRUE(have_subset);
    ASSERT_EQ(5u, enhancement_pps.ppsId);
    SliceHeader header;
    ASSERT_EQ(0u, DecodeSliceHeader(&reader, &header, &subset, &enhancement_pps, &nal));
    slices.push_back(header);
    idr_flags.push_back(nal.idrPicFlag);
  }
  EXPECT_EQ((std::vector<std::vector<uint8_t>>{kIdrPrefix, kPrefix}), prefixes);
  EXPECT_EQ((std::vector<std::vector<uint8_t>>{kIdrExtension, kExtension}), extensions);
  EXPECT_EQ(83u, subset.profileIdc);
  EXPECT_EQ(1u, subset.spsId);
  EXPECT_EQ(4u, subset.widthMbs);
  EXPECT_EQ(3u, subset.heightMbs);
  ASSERT_EQ(2u, slices.size());
  EXPECT_EQ((std::vector<int32_t>{1, 0}), idr_flags);
  for (size_t i = 0; i < slices.size(); ++i) {
    EXPECT_EQ(i == 0 ? 2u : 0u, slices[i].sliceType) << i;
    EXPECT_EQ(5u, slices[i].ppsId) << i;
    EXPECT_EQ(1u, slices[i].interLayerPrediction) << i;
    EXPECT_EQ(1u, slices[i].adaptiveBaseMode) << i;
  }
  FreeSeqParamSetArrays(&subset);
  FreePicParamSetArrays(&enhancement_pps);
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
