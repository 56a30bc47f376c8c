// Rate control: the picture QP rules on a bare layer record, filler payback, and over a long
// moving sequence the bytes against the target and the buffer against its size.
#include "video/h264/encoder/sw_h264_rate_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "video/h264/decoder/test_streams.h"
#include "video/h264/encoder/encoder_test_support.h"
#include "video/h264/encoder/sw_h264_picture.h"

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
  SwH264RateControlFrameStart(&falling.layer, false, false);
  EXPECT_EQ(25, falling.layer.qp) << "the QP falls at most halfway";
  falling.layer.last_qp = 21;
  SwH264RateControlFrameStart(&falling.layer, false, false);
  EXPECT_EQ(20, falling.layer.qp);
  falling.layer.last_qp = 12;
  SwH264RateControlFrameStart(&falling.layer, false, false);
  EXPECT_EQ(20, falling.layer.qp) << "it rises at once";
  // A budget too small for any QP gives 51, clamped to qp_max; the target is at least B / 4.
  BareLayer starved(30, 1, 10, 45);
  SwH264RateControlFrameStart(&starved.layer, true, false);
  EXPECT_EQ(45, starved.layer.qp);
  EXPECT_GE(starved.layer.rate.picture_target, 8 / 4);
  // qp_min = qp_max holds every macroblock.
  BareLayer fixed(30, 1000, 28, 28);
  fixed.layer.config.mb_rate_control = 1;
  SwH264RateControlFrameStart(&fixed.layer, false, false);
  for (int i = 0; i < 20; ++i) {
    fixed.layer.mb_index = 1;
    fixed.layer.writer.PutBits(24, 0xABCDEF);
    SwH264RateControlMbUpdate(&fixed.layer);
    EXPECT_EQ(28, fixed.layer.qp);
  }
}

TEST(SwH264RateControl, MacroblockUpdateMovesAtMostThreeFromTheLastCodedQp) {
  BareLayer layer(30, 100, 10, 51);
  layer.layer.config.mb_rate_control = 1;
  SwH264RateControlFrameStart(&layer.layer, false, false);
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
  SwH264RateControlFrameDone(&layer.layer, false, false, false);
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
  SwH264RateControlFrameDone(&off.layer, false, false, false);
  EXPECT_EQ(0, off.layer.rate.fullness);
  EXPECT_EQ(50, off.layer.output_length);
}

struct SequenceResult {
  int64_t bytes = 0;
  int64_t most_fullness = 0;
};

SequenceResult CodeMovingSequence(int frames, int target_bytes, int buffer_bytes, bool overflow) {
  const std::vector<uint8_t> video = MakeLavfiVideo("testsrc2", 176, 144, frames);
  SwH264EncoderConfig config = {};
  config.width = 176;
  config.height = 144;
  config.layer_count = 1;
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

} // namespace
