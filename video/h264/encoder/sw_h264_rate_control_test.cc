// Rate control: the picture QP rules on a bare layer record, filler payback, over a long moving
// sequence the bytes against the target and the buffer against its size, the rate of every
// second on textures that change in every picture, unstored pictures coded coarser than stored
// ones, and bits that fall as the QP rises.
#include "video/h264/encoder/sw_h264_rate_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "video/h264/decoder/test_streams.h"
#include "video/h264/encoder/encoder_test_support.h"
#include "video/h264/encoder/sw_h264_picture.h"
#include "video/h264/encoder/texture_clips.h"

namespace {

// A one-macroblock layer with a P slice and an output area.
struct BareLayer {
  SwH264Layer layer = {};
  std::vector<uint8_t> area = std::vector<uint8_t>(8192, 0);
  BareLayer(int key_interval, int target_bytes, int qp_min, int qp_max) {
    layer.config.width = layer.config.height = 16;
    layer.config.layer_count = 1;
    layer.config.key_interval = key_interval;
    layer.mbw = layer.mbh = layer.mb_count = 1;
    layer.params.target_bytes = target_bytes;
    layer.params.qp_min = qp_min;
    layer.params.qp_max = qp_max;
    layer.end_row = 1;
    uint8_t *aligned = area.data() + ((16 - reinterpret_cast<uintptr_t>(area.data()) % 16) % 16);
    SwH264PlaceScratch(&layer, aligned);
  }
};

TEST(SwH264RateControl, PictureQp) {
  // key_interval 1: the P budget is 0, so the target is the floor B / 4 = 200 bits, QP 20.
  BareLayer falling(1, 100, 10, 51);
  falling.layer.last_qp = 30;
  SwH264RateControlFrameStart(&falling.layer, kPicturePredicted);
  EXPECT_EQ(25, falling.layer.qp) << "the QP falls at most halfway";
  falling.layer.last_qp = 21;
  SwH264RateControlFrameStart(&falling.layer, kPicturePredicted);
  EXPECT_EQ(20, falling.layer.qp);
  falling.layer.last_qp = 12;
  SwH264RateControlFrameStart(&falling.layer, kPicturePredicted);
  EXPECT_EQ(20, falling.layer.qp) << "it rises at once";
  // A budget too small for any QP gives 51, clamped to qp_max; the target is at least B / 4.
  BareLayer starved(30, 1, 10, 45);
  SwH264RateControlFrameStart(&starved.layer, kPictureIntra);
  EXPECT_EQ(45, starved.layer.qp);
  EXPECT_GE(starved.layer.rate.picture_target, 8 / 4);
  // qp_min = qp_max holds every macroblock.
  BareLayer fixed(30, 1000, 28, 28);
  fixed.layer.config.mb_rate_control = 1;
  SwH264RateControlFrameStart(&fixed.layer, kPicturePredicted);
  for (int i = 0; i < 20; ++i) {
    fixed.layer.mb_index = 1;
    fixed.layer.writer.PutBits(24, 0xABCDEF);
    SwH264RateControlMbUpdate(&fixed.layer);
    EXPECT_EQ(28, fixed.layer.qp);
  }
}

TEST(SwH264RateControl, IntraAndOtherReferencePicturesStartAtTheirModelsQp) {
  // A predicted picture learned at QP 20 on its 200-bit target; a picture of a costlier kind on
  // the same target starts at its own model's QP, further above than a predicted picture may
  // rise from the last one.
  for (SwH264PictureKind kind : {kPictureIntra, kPictureOtherReference}) {
    BareLayer layer(1, 100, 10, 51);
    SwH264RateControlFrameStart(&layer.layer, kPicturePredicted);
    ASSERT_EQ(20, layer.layer.qp);
    layer.layer.rate.qp_sum = 20; // its one macroblock
    layer.layer.output_length = 25;
    SwH264RateControlFrameDone(&layer.layer, kPicturePredicted, false);
    SwH264RateControlFrameStart(&layer.layer, kind);
    EXPECT_GT(layer.layer.qp, 24) << kind;
  }
}

TEST(SwH264RateControl, NextPictureMovesFromTheMeanQpNotTheLastMacroblocks) {
  // A macroblock-controlled predicted picture met its target at mean QP 30 but ended on a
  // macroblock far above or below it; the next one, on the same target, starts at 30 (from 40
  // it fell only halfway, to 35; from 20 it rose at most 4, to 24).
  for (int32_t last_macroblock_qp : {40, 20}) {
    BareLayer layer(30, 100, 10, 51);
    SwH264RateControlFrameStart(&layer.layer, kPicturePredicted);
    ASSERT_TRUE(layer.layer.rate.mb_control);
    const int32_t target = layer.layer.rate.picture_target;
    layer.layer.rate.qp_sum = 30; // its one macroblock
    layer.layer.last_qp = last_macroblock_qp;
    layer.layer.output_length = target / 8;
    SwH264RateControlFrameDone(&layer.layer, kPicturePredicted, false);
    SwH264RateControlFrameStart(&layer.layer, kPicturePredicted);
    EXPECT_NEAR(30, layer.layer.qp, 1) << "last macroblock at " << last_macroblock_qp;
  }
}

TEST(SwH264RateControl, MacroblockUpdateMovesAtMostThreeFromTheLastCodedQp) {
  BareLayer layer(30, 100, 10, 51);
  layer.layer.config.mb_rate_control = 1;
  SwH264RateControlFrameStart(&layer.layer, kPicturePredicted);
  for (int i = 0; i < 40; ++i) {
    layer.layer.mb_index = 1;
    layer.layer.writer.PutBits(32, 0xFFFFFFFF); // far over the target
    SwH264RateControlMbUpdate(&layer.layer);
    EXPECT_LE(layer.layer.qp, layer.layer.last_qp + 3);
    EXPECT_GE(layer.layer.qp, layer.layer.last_qp - 3);
  }
}

TEST(SwH264RateControl, FillerPaysBackUnderflow) {
  BareLayer layer(30, 200, 10, 51);
  layer.layer.config.buffer_bytes = 10000;
  layer.layer.config.filler = 1;
  layer.layer.output_length = 100; // 100 bytes under the budget: fullness -800
  SwH264RateControlFrameDone(&layer.layer, kPicturePredicted, false);
  EXPECT_EQ(0, layer.layer.rate.fullness);
  // The filler unit: start code, header 0x0C, 100 bytes 0xFF, trailing byte.
  ASSERT_EQ(100 + 4 + 1 + 100 + 1, layer.layer.output_length);
  const uint8_t *filler = layer.layer.output + 100;
  EXPECT_EQ(0x0C, filler[4]);
  EXPECT_TRUE(std::all_of(filler + 5, filler + 105, [](uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(0x80, filler[105]);
  // Without buffer control nothing is written and the fullness stays 0.
  BareLayer off(30, 200, 10, 51);
  off.layer.output_length = 50;
  SwH264RateControlFrameDone(&off.layer, kPicturePredicted, false);
  EXPECT_EQ(0, off.layer.rate.fullness);
  EXPECT_EQ(50, off.layer.output_length);
}

TEST(SwH264RateControl, DebtTheBufferNoLongerHoldsIsNotPaidAgain) {
  // A key frame far over its target fills a buffer of two budgets; two pictures that cost
  // nothing drain it. The third is given its planned share again (it paid back the key's
  // debt kept beyond the buffer before: 0.33 of a budget).
  BareLayer layer(30, 100, 10, 51);
  layer.layer.config.buffer_bytes = 200;
  SwH264RateControlFrameStart(&layer.layer, kPictureIntra);
  layer.layer.rate.qp_sum = 30;
  layer.layer.output_length = 2000;
  SwH264RateControlFrameDone(&layer.layer, kPictureIntra, false);
  for (int i = 0; i < 2; ++i) {
    SwH264RateControlFrameStart(&layer.layer, kPicturePredicted);
    layer.layer.rate.qp_sum = 30;
    layer.layer.output_length = 0;
    SwH264RateControlFrameDone(&layer.layer, kPicturePredicted, false);
  }
  ASSERT_EQ(0, layer.layer.rate.fullness);
  SwH264RateControlFrameStart(&layer.layer, kPicturePredicted);
  EXPECT_GE(layer.layer.rate.picture_target, 8 * 100 * 3 / 4);
}

struct SequenceResult {
  int64_t bytes = 0;
  int64_t most_fullness = 0;
};

constexpr int kWidth = 176, kHeight = 144, kPicturesPerSecond = 25;

// One layer of kWidth x kHeight; the rest as the encoder defaults it.
SwH264EncoderConfig OneLayerConfig() {
  SwH264EncoderConfig config = {};
  config.width = kWidth;
  config.height = kHeight;
  config.layer_count = 1;
  return config;
}

SequenceResult CodeMovingSequence(int frames, int target_bytes, int buffer_bytes, bool overflow) {
  const std::vector<uint8_t> video = MakeLavfiVideo("testsrc2", kWidth, kHeight, frames);
  SwH264EncoderConfig config = OneLayerConfig();
  config.key_interval = 60;
  config.buffer_bytes = buffer_bytes;
  config.buffer_overflow_allowed = overflow;
  TestEncoder encoder(config);
  SwH264FrameParams params = {};
  params.speed = 5;
  params.target_bytes = target_bytes;
  SequenceResult run;
  int64_t fullness = 0;
  for (int i = 0; i < frames; ++i) {
    EXPECT_EQ(0, encoder.Encode(video, i, params));
    const int64_t size = static_cast<int64_t>(encoder.last_output().size());
    run.bytes += size;
    fullness = std::max<int64_t>(0, fullness + 8 * (size - target_bytes));
    run.most_fullness = std::max(run.most_fullness, fullness);
  }
  return run;
}

TEST(SwH264RateControl, LongSequenceMeetsTheTargetAndTheBuffer) {
  const int frames = 300, target = 1500, buffer = 6000;
  const SequenceResult run = CodeMovingSequence(frames, target, buffer, false);
  const double ratio = static_cast<double>(run.bytes) / (int64_t{frames} * target);
  EXPECT_GT(ratio, 0.95);
  EXPECT_LT(ratio, 1.05);
  EXPECT_LE(run.most_fullness, 8 * buffer);
}

struct RateCase {
  const char *name;
  TextureKind kind;
  int target_bytes;
  int slices;
  bool alternate; // every second picture unstored: the stored ones predict two back
};

// With buffer control off, QP 10..51: after the first second every second of pictures lands
// within 15 % of its budget, and the key frame within ten pictures' budget; also where every
// second picture is left unstored.
TEST(SwH264RateControl, EverySecondHoldsTheTargetOnChangingTextures) {
  const RateCase cases[] = {
      {"automaton, 600 bytes", TextureKind::kAutomaton, 600, 1, false},
      {"automaton, 1500 bytes", TextureKind::kAutomaton, 1500, 1, false},
      {"automaton on four slices", TextureKind::kAutomaton, 1000, 4, false},
      {"noise, 600 bytes", TextureKind::kNoise, 600, 1, false},
      {"noise, 1500 bytes", TextureKind::kNoise, 1500, 1, false},
      {"pan, 600 bytes", TextureKind::kPan, 600, 1, false},
      {"pan, 1500 bytes", TextureKind::kPan, 1500, 1, false},
      {"automaton, alternating", TextureKind::kAutomaton, 1000, 1, true},
      {"pan, alternating", TextureKind::kPan, 1000, 1, true},
      {"pan, alternating on four slices", TextureKind::kPan, 1000, 4, true},
  };
  constexpr int kPictures = 3 * kPicturesPerSecond;
  for (const RateCase &c : cases) {
    const std::vector<uint8_t> video = MakeTextureClip(c.kind, kWidth, kHeight, kPictures);
    SwH264EncoderConfig config = OneLayerConfig();
    config.key_interval = 250;
    const SlicePool pool(c.slices, &config);
    if (c.slices > 1) {
      ASSERT_NE(pool.pool(), nullptr);
    }
    TestEncoder encoder(config);
    ASSERT_TRUE(encoder.ok()) << c.name;
    SwH264FrameParams params = {};
    params.speed = 5;
    params.target_bytes = c.target_bytes;
    std::vector<int64_t> sizes;
    for (int i = 0; i < kPictures; ++i) {
      if (c.alternate && i > 0) {
        params.frame_type = kSwH264FrameExplicit;
        params.ref_slot = 0;
        params.store_slot = i % 2 ? -1 : 0;
      }
      ASSERT_EQ(0, encoder.Encode(video, i, params)) << c.name;
      sizes.push_back(static_cast<int64_t>(encoder.last_output().size()));
    }
    EXPECT_LE(sizes[0], 10 * c.target_bytes) << c.name << ": key frame";
    for (int start = kPicturesPerSecond; start + kPicturesPerSecond <= kPictures; ++start) {
      int64_t window = 0;
      for (int i = start; i < start + kPicturesPerSecond; ++i)
        window += sizes[static_cast<size_t>(i)];
      const double ratio = static_cast<double>(window) / (kPicturesPerSecond * c.target_bytes);
      EXPECT_GT(ratio, 0.85) << c.name << ": the second from picture " << start;
      EXPECT_LT(ratio, 1.15) << c.name << ": the second from picture " << start;
    }
  }
}

// Where stored and unstored pictures alternate, each kind is modelled on its own and the
// unstored ones, which nothing refers to, are coded two steps coarser than the stored one they
// come from (one model for both gave the two the same QP, the stored ones over their share).
TEST(SwH264RateControl, UnstoredPicturesAreCodedCoarser) {
  constexpr int kPictures = 2 * kPicturesPerSecond;
  const std::vector<uint8_t> video =
      MakeTextureClip(TextureKind::kAutomaton, kWidth, kHeight, kPictures);
  SwH264EncoderConfig config = OneLayerConfig();
  TestEncoder encoder(config);
  SwH264FrameParams params = {};
  params.speed = 5;
  params.target_bytes = 1000;
  for (int i = 0; i < kPictures; ++i) {
    if (i > 0) {
      params.frame_type = kSwH264FrameExplicit;
      params.ref_slot = 0;
      params.store_slot = i % 2 ? -1 : 0;
    }
    ASSERT_EQ(0, encoder.Encode(video, i, params));
  }
  // One slice per picture, one picture parameter set: the slice QP deltas differ as the QPs do.
  const std::vector<int64_t> deltas = ValuesOf(TraceHeaders(encoder.stream()), "slice_qp_delta");
  ASSERT_EQ(static_cast<size_t>(kPictures), deltas.size());
  double stored = 0, unstored = 0;
  for (int i = kPicturesPerSecond; i < kPictures; ++i)
    (i % 2 ? unstored : stored) += static_cast<double>(deltas[static_cast<size_t>(i)]);
  const double rise = (unstored - stored) / (kPicturesPerSecond / 2);
  EXPECT_GT(rise, 1.5);
  EXPECT_LT(rise, 2.5);
}

// Fixed QPs over the top of the range: a higher QP never costs more bits, nor buys a better
// picture (QPs 41 to 49 used to skip nearly every macroblock and freeze the picture).
TEST(SwH264RateControl, HigherQpCostsNoMoreAndLooksNoBetter) {
  constexpr int kPictures = 8;
  const std::vector<uint8_t> video =
      MakeTextureClip(TextureKind::kAutomaton, kWidth, kHeight, kPictures);
  int64_t previous_bytes = 0;
  double previous_psnr = 0;
  for (int qp = 36; qp <= 51; ++qp) {
    SwH264EncoderConfig config = OneLayerConfig();
    TestEncoder encoder(config);
    SwH264FrameParams params = {};
    params.speed = 5;
    params.target_bytes = 500;
    params.qp_min = params.qp_max = qp;
    int64_t predicted_bytes = 0;
    for (int i = 0; i < kPictures; ++i) {
      ASSERT_EQ(0, encoder.Encode(video, i, params));
      if (i > 0)
        predicted_bytes += static_cast<int64_t>(encoder.last_output().size());
    }
    const double psnr = Psnr(video, encoder.reconstruction());
    if (qp > 36) {
      EXPECT_LE(predicted_bytes, previous_bytes * 21 / 20) << "QP " << qp;
      EXPECT_LE(psnr, previous_psnr + 0.5) << "QP " << qp;
    }
    EXPECT_GT(predicted_bytes, 30 * (kPictures - 1))
        << "QP " << qp << ": pictures coded, not frozen";
    previous_bytes = predicted_bytes;
    previous_psnr = psnr;
  }
}

} // namespace
