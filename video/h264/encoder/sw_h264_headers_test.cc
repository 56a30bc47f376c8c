// The headers as ffmpeg's trace_headers filter (a black box) reads them: level choice, cropping,
// idr_pic_id, list modification and marking for long-term slots, pic_init_qp and the deblocking
// control of the slice header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "video/h264/decoder/test_streams.h"
#include "video/h264/encoder/encoder_test_support.h"
#include "video/h264/encoder/sw_h264_thread_pool.h"

namespace {

using Trace = std::vector<std::pair<std::string, int64_t>>;
using Values = std::vector<int64_t>;

SwH264EncoderConfig Config(int width, int height) {
  SwH264EncoderConfig c = {};
  c.width = width;
  c.height = height;
  c.layer_count = 1;
  c.copy_input = (width % 16 || height % 16) ? 1 : 0;
  return c;
}

SwH264FrameParams Params(int frame_type, int speed = 9) {
  SwH264FrameParams p = {};
  p.speed = speed;
  p.frame_type = frame_type;
  p.target_bytes = 400;
  p.qp_min = 40;
  return p;
}

// Codes `frames` pictures of the given types (or explicit slots) and traces the stream.
Trace EncodeAndTrace(const SwH264EncoderConfig &config, const std::vector<SwH264FrameParams> &pictures) {
  const std::vector<uint8_t> video =
      MakeSourceVideo(config.width, config.height, static_cast<int>(pictures.size()));
  TestEncoder encoder(config);
  EXPECT_TRUE(encoder.ok());
  for (size_t i = 0; i < pictures.size(); ++i)
    EXPECT_EQ(0, encoder.Encode(video, static_cast<int>(i), pictures[i])) << "picture " << i;
  return TraceHeaders(encoder.stream());
}

TEST(SwH264Headers, LevelChoice) {
  struct Row {
    int width, height, long_term_slots, buffer_bytes;
    int64_t level_idc;
  } rows[] = {
      {1280, 720, 2, 75000, 31}, {1280, 720, 2, 1800000, 32}, {176, 144, 0, 20000, 10},
      {176, 144, 0, 30000, 10},  {176, 144, 0, 50000, 11},
  };
  for (const Row &row : rows) {
    SwH264EncoderConfig config = Config(row.width, row.height);
    config.long_term_slots = row.long_term_slots;
    config.buffer_bytes = row.buffer_bytes;
    const Values levels = ValuesOf(EncodeAndTrace(config, {Params(6)}), "level_idc");
    ASSERT_FALSE(levels.empty()) << row.width << "x" << row.height;
    EXPECT_EQ(row.level_idc, levels[0])
        << row.width << "x" << row.height << " buffer " << row.buffer_bytes;
  }
}

TEST(SwH264Headers, CroppingOf1366x768) {
  const Trace trace = EncodeAndTrace(Config(1366, 768), {Params(6, 10)});
  EXPECT_EQ(1, ValuesOf(trace, "frame_cropping_flag").at(0));
  EXPECT_EQ(5, ValuesOf(trace, "frame_crop_right_offset").at(0));
  EXPECT_EQ(0, ValuesOf(trace, "frame_crop_bottom_offset").at(0));
  EXPECT_EQ(0, ValuesOf(trace, "frame_crop_left_offset").at(0));
}

TEST(SwH264Headers, IdrPicIdToggles) {
  const Trace trace = EncodeAndTrace(Config(176, 144), {Params(6), Params(2), Params(6), Params(6)});
  EXPECT_EQ((Values{1, 0, 1}), ValuesOf(trace, "idr_pic_id"));
}

TEST(SwH264Headers, LongTermListModificationAndMarking) {
  SwH264EncoderConfig config = Config(176, 144);
  config.long_term_slots = 2;
  auto explicit_slots = [](int ref, int store) {
    SwH264FrameParams p = Params(99);
    p.ref_slot = ref;
    p.store_slot = store;
    return p;
  };
  // IDR into slot 1, a store into slot 0, a store into slot 2 (slot 0 short-term: operation 1,
  // empty slot: operation 4), a picture predicting from slot 2, a second store into slot 2 (valid:
  // operation 2, slot 0 no longer short-term: no operation 1).
  const Trace trace = EncodeAndTrace(config, {explicit_slots(-1, 0), explicit_slots(0, 0), explicit_slots(0, 2),
                                   explicit_slots(2, 0), explicit_slots(2, 2)});
  EXPECT_EQ((Values{1, 4, 6, 0, 1, 2, 6, 0}), ValuesOf(trace, "memory_management_control_operation"));
  EXPECT_EQ((Values{1, 1}), ValuesOf(trace, "long_term_frame_idx"));
  // Slot 2 is long_term_pic_num 1: in the list modification and for operation 2.
  EXPECT_EQ((Values{0, 1, 1, 1}), ValuesOf(trace, "long_term_pic_num"));
  EXPECT_EQ((Values{1}), ValuesOf(trace, "long_term_reference_flag"));
}

TEST(SwH264Headers, PicInitQpAndDeblockingControl) {
  SwH264FrameParams idr = Params(6, 5);
  idr.qp_min = 36;
  idr.qp_max = 40;
  Trace trace = EncodeAndTrace(Config(176, 144), {idr});
  EXPECT_EQ(36 - 26, ValuesOf(trace, "pic_init_qp_minus26").at(0));
  EXPECT_EQ((Values{0}), ValuesOf(trace, "disable_deblocking_filter_idc"));
  trace = EncodeAndTrace(Config(176, 144), {Params(6, 8), Params(2, 10)});
  EXPECT_EQ((Values{1, 1}), ValuesOf(trace, "disable_deblocking_filter_idc"));
}

TEST(SwH264Headers, SliceRowsOnFourWorkers) {
  SwH264ThreadPool *pool = SwH264ThreadPoolCreate(4);
  ASSERT_NE(nullptr, pool);
  SwH264EncoderConfig config = Config(640, 480);
  config.thread_count = 4;
  config.pool = pool;
  config.run_jobs = SwH264ThreadPoolRun;
  // 30 rows of 40 macroblocks: 7, 7, 8 and 8 rows.
  const Trace trace = EncodeAndTrace(config, {Params(6, 10), Params(2, 5)});
  EXPECT_EQ((Values{0, 280, 560, 880, 0, 280, 560, 880}), ValuesOf(trace, "first_mb_in_slice"));
  EXPECT_EQ((Values{1, 1, 1, 1, 2, 2, 2, 2}), ValuesOf(trace, "disable_deblocking_filter_idc"));
  SwH264ThreadPoolDestroy(pool, 4);
}

} // namespace
