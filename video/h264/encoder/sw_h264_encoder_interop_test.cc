// Bit-exact reconstruction: ffmpeg (a black box) and our own decoder must give exactly the
// pictures the encoder reconstructed, for a table of configurations and frame-type sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "video/h264/decoder/test_streams.h"
#include "video/h264/encoder/encoder_test_support.h"
#include "video/h264/encoder/sw_h264_thread_pool.h"

namespace {

// The table fills this by position, so a new field belongs at the end with a default. The size
// appears here and again in config, and both must agree: the pictures are made from this one, the
// encoder is set up from the other.
struct Case {
  const char *name;
  int width;
  int height;
  int frames;
  SwH264EncoderConfig config;
  SwH264FrameParams params;
  std::vector<int> frame_types; // repeated over the frames; empty: automatic
  // With frame type 99: (ref_slot, store_slot) per frame, repeated.
  std::vector<std::pair<int, int>> slots = {};
  // The pictures; MakeSourceVideo when null.
  std::vector<uint8_t> (*make)(int width, int height, int frames) = nullptr;
};

// Macroblocks alternately black and white, shifting by one macroblock per picture: full-swing
// residuals whose intra 16x16 DC levels need clamping at low QP.
std::vector<uint8_t> Checkerboard(int width, int height, int frames) {
  std::vector<uint8_t> video;
  for (int t = 0; t < frames; ++t) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        video.push_back(((x / 16 + y / 16 + t) & 1) ? 255 : 0);
    // Squares of 8 samples cover the same area as the 16-sample luma squares, and p inverts the
    // second chroma plane against the first.
    for (int p = 0; p < 2; ++p)
      for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x)
          video.push_back(((x / 8 + y / 8 + t + p) & 1) ? 255 : 0);
  }
  return video;
}

// Leaves pool null, because the table is built before any test runs. The test creates the pool and
// fills it in, without which the size query would refuse two or more threads.
SwH264EncoderConfig Threads(SwH264EncoderConfig c, int threads) {
  c.thread_count = threads;
  c.run_jobs = SwH264ThreadPoolRun;
  return c;
}

// Turns the input copy on exactly when the encoder demands it: 640x360 needs it because 360 leaves
// 8 over a multiple of 16, 320x240 does not.
SwH264EncoderConfig Config(int width, int height) {
  SwH264EncoderConfig c = {};
  c.width = width;
  c.height = height;
  c.layer_count = 1;
  c.thread_count = 1;
  c.copy_input = (width % 16 || height % 16) ? 1 : 0;
  return c;
}

// Equal limits such as 26 and 26 pin the QP. Two zeros leave it to the encoder, which then works
// between 10 and 51. The frame type stays 0, automatic, unless the case lists types.
SwH264FrameParams Params(int speed, int qp_min, int qp_max, int target_bytes) {
  SwH264FrameParams p = {};
  p.speed = speed;
  p.qp_min = qp_min;
  p.qp_max = qp_max;
  p.target_bytes = target_bytes;
  return p;
}

// A key_interval of 0 means no automatic IDR pictures after the first, so only the case that
// passes 4 exercises them.
SwH264EncoderConfig With(SwH264EncoderConfig c, int long_term_slots, int key_interval = 0) {
  c.long_term_slots = long_term_slots;
  c.key_interval = key_interval;
  return c;
}

// The bool arguments become 0 or 1, the only values the size query accepts for these fields.
SwH264EncoderConfig RateControlled(SwH264EncoderConfig c, int buffer_bytes, bool filler,
                                   bool overflow, bool mb_rate_control) {
  c.buffer_bytes = buffer_bytes;
  c.filler = filler;
  c.buffer_overflow_allowed = overflow;
  c.mb_rate_control = mb_rate_control;
  return c;
}

SwH264EncoderConfig Denoised(SwH264EncoderConfig c) {
  c.denoise = 1;
  return c;
}

// Limits are per slice in bytes. A limit of 1 is too small for two macroblocks to share a slice,
// which gives the cases with one slice per macroblock.
SwH264FrameParams Sliced(SwH264FrameParams p, int max_slice_bytes) {
  p.max_slice_bytes = max_slice_bytes;
  return p;
}

std::vector<Case> Cases() {
  const SwH264EncoderConfig qcif = Config(176, 144);
  // Lists shorter than the frame count start over, so {6} makes every picture an IDR picture. In
  // the slot lists a positive ref_slot must have been stored since the last IDR picture, or the
  // encoder refuses it. In the pattern that begins {-1, 0}, {0, 0}, {-1, 0}, {0, 2}, the IDR
  // picture lands in slot 1 despite its 0, and the fourth entry predicts from there and stores
  // into slot 2.
  std::vector<Case> cases = {
      {"qcif_intra_qp26", 176, 144, 3, qcif, Params(5, 26, 26, 2000), {6}},
      {"qcif_p_qp26", 176, 144, 8, qcif, Params(5, 26, 26, 2000), {}},
      {"qcif_speed0", 176, 144, 6, qcif, Params(0, 0, 0, 1500), {}},
      {"qcif_speed1", 176, 144, 6, qcif, Params(1, 0, 0, 1500), {}},
      {"qcif_speed2", 176, 144, 6, qcif, Params(2, 0, 0, 1500), {}},
      {"qcif_speed3", 176, 144, 6, qcif, Params(3, 0, 0, 1500), {}},
      {"qcif_speed7", 176, 144, 6, qcif, Params(7, 0, 0, 1500), {}},
      {"qcif_speed8_no_deblocking", 176, 144, 6, qcif, Params(8, 0, 0, 1500), {}},
      {"qcif_speed9", 176, 144, 6, qcif, Params(9, 0, 0, 1500), {}},
      {"qcif_speed10_no_deblocking", 176, 144, 6, qcif, Params(10, 0, 0, 1500), {}},
      {"qcif_qp10", 176, 144, 4, qcif, Params(3, 10, 10, 20000), {}},
      {"qcif_qp51", 176, 144, 4, qcif, Params(3, 51, 51, 100), {}},
      {"qcif_key_interval", 176, 144, 10, With(qcif, 0, 4), Params(4, 0, 0, 1500), {}},
      {"qcif_types_1_5", 176, 144, 8, qcif, Params(4, 0, 0, 1500), {6, 2, 1, 1, 5, 2, 1, 2}},
      {"qcif_long_term_3_4",
       176,
       144,
       10,
       With(qcif, 1),
       Params(4, 0, 0, 1500),
       {6, 2, 2, 3, 2, 4, 1, 2, 3, 2}},
      // ffmpeg keeps at most 32 slices per picture apart: 20 macroblocks.
      {"slice_per_mb", 80, 64, 4, Config(80, 64), Sliced(Params(4, 0, 0, 600), 1), {}},
      {"qcif_slice_per_mb", 176, 144, 3, qcif, Sliced(Params(4, 0, 0, 1500), 1), {}},
      {"qcif_slices_300_bytes", 176, 144, 4, qcif, Sliced(Params(4, 0, 0, 3000), 300), {}},
      {"qcif_rate_buffer_filler",
       176,
       144,
       12,
       RateControlled(qcif, 4000, true, false, false),
       Params(4, 0, 0, 1200),
       {}},
      {"qcif_rate_overflow",
       176,
       144,
       12,
       RateControlled(qcif, 2000, false, true, false),
       Params(4, 0, 0, 300),
       {}},
      {"qcif_rate_skipped_pictures",
       176,
       144,
       12,
       RateControlled(qcif, 1000, false, false, false),
       Params(4, 40, 51, 100),
       {}},
      {"qcif_mb_rate_control",
       176,
       144,
       8,
       RateControlled(qcif, 6000, false, false, true),
       Params(4, 0, 0, 1500),
       {}},
      // The wrapper's explicit patterns over two long-term slots.
      {"explicit_long_term", 176, 144, 14, With(qcif, 2), Params(4, 0, 0, 1500), {99},
       {{-1, 0}, {0, 0}, {0, 1}, {0, 0}, {1, 0}, {0, 2}, {2, -1}, {0, 0}, {1, 1}, {2, 2},
        {0, -1}, {-1, 1}, {1, 2}, {2, 0}}},
      // Store 0, then an IDR picture into long-term slot 1, then a store into slot 2.
      {"idr_to_long_term_then_slot_2", 176, 144, 6, With(qcif, 2), Params(4, 0, 0, 1500), {99},
       {{-1, 0}, {0, 0}, {-1, 0}, {0, 2}, {0, 0}, {2, 1}}},
      {"two_non_reference_in_a_row", 176, 144, 6, qcif, Params(4, 0, 0, 1500), {6, 1, 1, 2, 1, 1}},
      {"denoise_speed0", 176, 144, 5, Denoised(qcif), Params(0, 0, 0, 1500), {}},
      {"denoise_8x8", 8, 8, 4, Denoised(Config(8, 8)), Params(1, 0, 0, 100), {}},
      {"threads_2", 176, 144, 5, Threads(qcif, 2), Params(3, 0, 0, 1500), {}},
      {"threads_3_rate_control", 176, 144, 5,
       Threads(RateControlled(qcif, 6000, true, false, true), 3), Params(5, 0, 0, 1500), {}},
      {"threads_4_no_deblocking", 176, 144, 4, Threads(qcif, 4), Params(8, 0, 0, 1500), {}},
      {"threads_4_sliced", 176, 144, 4, Threads(qcif, 4), Sliced(Params(4, 0, 0, 3000), 200), {}},
      {"size_40x40", 40, 40, 5, Config(40, 40), Params(3, 0, 0, 400), {}},
      {"size_320x240", 320, 240, 5, Config(320, 240), Params(3, 0, 0, 4000), {}},
      {"size_640x360_crop", 640, 360, 3, Config(640, 360), Params(6, 0, 0, 8000), {}},
      {"size_1280x720", 1280, 720, 2, Config(1280, 720), Params(9, 0, 0, 20000), {}},
      {"size_1280x720_mb_rate_control", 1280, 720, 2,
       RateControlled(Config(1280, 720), 400000, false, false, true), Params(10, 0, 0, 60000), {}},
      {"checkerboard_qp10", 176, 144, 3, qcif, Params(3, 10, 10, 60000), {6, 2, 5}, {},
       Checkerboard},
  };
  return cases;
}

// One test per table row, so a failing configuration is reported under its own name and the others
// still run.
class ReconstructionTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReconstructionTest, FfmpegAndOwnDecoderGiveTheReconstruction) {
  const Case &c = GetParam();
  // Missing tools fail the test instead of skipping it, so a run without ffmpeg cannot pass for a
  // comparison.
  ASSERT_TRUE(HaveStreamTools());
  const std::vector<uint8_t> source =
      c.make ? c.make(c.width, c.height, c.frames) : MakeSourceVideo(c.width, c.height, c.frames);
  SwH264EncoderConfig config = c.config;
  SwH264ThreadPool *pool = nullptr;
  // One worker per slice, since the pool runs one job on each. Cases with a single slice code on
  // the calling thread and need no pool.
  if (config.thread_count >= 2) {
    pool = SwH264ThreadPoolCreate(config.thread_count);
    config.pool = pool;
  }
  // Created after the pool is entered, because the encoder copies the configuration when it is set
  // up and would not see a later change.
  TestEncoder encoder(config);
  ASSERT_TRUE(encoder.ok());
  for (int i = 0; i < c.frames; ++i) {
    // A fresh copy for each picture, so the type and slots of one do not carry over to the next.
    SwH264FrameParams params = c.params;
    if (!c.frame_types.empty())
      params.frame_type = c.frame_types[i % c.frame_types.size()];
    if (!c.slots.empty()) {
      params.ref_slot = c.slots[i % c.slots.size()].first;
      params.store_slot = c.slots[i % c.slots.size()].second;
    }
    // Stops at the first refusal, because with a picture missing the later comparisons would only
    // report follow-up errors.
    ASSERT_EQ(0, encoder.Encode(source, i, params)) << c.name << " frame " << i;
  }
  std::string messages;
  const std::vector<uint8_t> ffmpeg = DecodeWithFfmpeg(encoder.stream(), &messages);
  // A decoder can conceal an error and still deliver a picture, so its messages have to be empty
  // as well.
  EXPECT_EQ("", messages) << c.name;
  // Compared apart from the contents, so a lost or extra picture is told from a wrong sample.
  EXPECT_EQ(encoder.reconstruction().size(), ffmpeg.size()) << c.name;
  // Compared inside EXPECT_TRUE because EXPECT_EQ would try to print both videos. The text names
  // the first place that differs instead.
  EXPECT_TRUE(encoder.reconstruction() == ffmpeg)
      << c.name << ": ffmpeg differs at "
      << FirstDifference(encoder.reconstruction(), ffmpeg, c.width, c.height);
  // A second, independent reading of the same stream. If both decoders disagree with the encoder,
  // suspect the encoder; if one does, look at that decoder first.
  const DecodedStream ours = DecodeWithOurs(encoder.stream());
  EXPECT_TRUE(encoder.reconstruction() == ours.frames)
      << c.name << ": own decoder differs at "
      << FirstDifference(encoder.reconstruction(), ours.frames, c.width, c.height);
  // Recorded but not checked: matching reconstructions say nothing about how close the pictures
  // are to the source.
  RecordProperty("psnr", std::to_string(Psnr(source, encoder.reconstruction())));
  // The checks after encoding are EXPECTs, which do not return early, so a mismatch still reaches
  // this line. The count must be the one the pool was created with.
  if (pool)
    SwH264ThreadPoolDestroy(pool, config.thread_count);
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, ReconstructionTest, ::testing::ValuesIn(Cases()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
