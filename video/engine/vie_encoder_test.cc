// The shared encoder's rules alone, and its frame path over a recording driver and manager.
#include "video/engine/vie_encoder.h"

#include <cstring>

#include <gtest/gtest.h>

#include "testing/fake_clock.h"
#include "video/engine/test_channel_parts.h"

namespace webrtc {
namespace {

// Shows that width and height are halved together until the area is at most 1.5 times the limit,
// and that a picture which already fits keeps its size.
TEST(HalvedSendSizeTest, HalvesUntilTheBudgetFits) {
  struct Case {
    uint32_t width, height, limit, expected_width, expected_height;
  };
  // With 1280x720 and a limit of 100000 the areas run 921600, 230400, 57600, and 57600 is the
  // first one within 150000. No size meets a limit of 0, so the last row pins the smallest result,
  // 2x2.
  const Case cases[] = {
      {1280, 720, 300000, 640, 360},  {1280, 720, 921600, 1280, 720},
      {1280, 720, 614400, 1280, 720}, // 1.5 x the limit holds the whole picture
      {1280, 720, 100000, 320, 180},  {640, 480, 76800, 320, 240},
      {642, 482, 10000, 80, 60},      // odd halves: 321 x 241, 160 x 120, 80 x 60
      {1920, 1080, 0, 2, 2},
  };
  for (const Case &c : cases) {
    // Zero is not an expected size in the table, so a call that left the outputs unwritten would
    // fail the row.
    uint32_t width = 0;
    uint32_t height = 0;
    HalvedSendSize(c.width, c.height, c.limit, &width, &height);
    EXPECT_EQ(c.expected_width, width) << c.width << "x" << c.height << " limit " << c.limit;
    EXPECT_EQ(c.expected_height, height) << c.width << "x" << c.height << " limit " << c.limit;
  }
}

TEST(DropRunTest, LongRunsAskForAKeyFrame) {
  struct Case {
    const char *name;
    uint32_t limit;
    uint32_t drops;
    bool key_during_run;
    bool key_at_end;
  };
  // The rows come in pairs on both sides of a limit: 20 drops are tolerated and the 21st asks, for
  // the screen 200 and the 201st. The last column is false even after a run that has asked, so the
  // next kept picture does not ask again.
  const Case cases[] = {
      {"20 camera drops", DropRun::kCameraLimit, 20, false, false},
      {"21 camera drops", DropRun::kCameraLimit, 21, true, false},
      {"200 screen drops", DropRun::kScreenLimit, 200, false, false},
      {"201 screen drops", DropRun::kScreenLimit, 201, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DropRun run;
    bool key = false;
    // OnDropped stands left of the or, so it runs for each drop even once key is true; the other
    // way round, short-circuiting would stop the count.
    for (uint32_t i = 0; i < c.drops; ++i)
      key = run.OnDropped(c.limit) || key;
    EXPECT_EQ(c.key_during_run, key);
    EXPECT_EQ(c.key_at_end, run.OnKept(c.limit));
  }
}

TEST(LowRateWatchTest, OneNoticePerTenLowSeconds) {
  struct Step {
    uint32_t kbps, now_ms;
    bool notice;
  };
  // A rate of 34 counts as low and 35 does not. The first period starts at 1000, and 11000 is
  // exactly ten seconds, which is not yet enough; 11500 is. The next period starts with the call
  // after the notice, at 12000, so 22000 stays quiet and 22001 reports. The 35 ends that run, and
  // a new period counts from 30000.
  const Step steps[] = {{34, 1000, false},  {34, 6000, false},  {34, 11000, false},
                        {34, 11500, true},  {34, 12000, false}, {34, 21500, false},
                        {34, 22000, false}, {34, 22001, true},  {35, 22500, false},
                        {20, 30000, false}, {20, 40001, true}};
  LowRateWatch watch;
  for (const Step &step : steps)
    EXPECT_EQ(step.notice, watch.Update(step.kbps, step.now_ms)) << "at " << step.now_ms;
}

// Answers with the given load through the overload without arguments; the other overloads return
// -1, so a load read through them would not be the one in the table.
class FixedCpu : public CpuWrapper {
public:
  explicit FixedCpu(int32_t load) : load_(load) {}
  int32_t CpuUsage(uint32_t) override { return -1; }
  int32_t CpuUsage(const char *, uint32_t) override { return -1; }
  int32_t CpuUsage() override { return load_; }
  int32_t CpuUsageMultiCore(uint32_t &, uint32_t *&) override { return -1; }
  void Reset() override {}
  void Stop() override {}

private:
  int32_t load_;
};

TEST(SpeedAdjustTest, SlowsForALoadedMachineWithinTheRange) {
  struct Case {
    const char *name;
    float estimated_fps;
    int32_t load;
    int32_t complexity;
    int32_t expected;
  };
  // One evaluation after 5 s from zero history: rate part 2.1 r x 0.0667, CPU part
  // 2.1 u x -0.0333, truncated after adding 0.5.
  const Case cases[] = {
      {"on rate, idle machine", 30, 20, -8, -8 + 4}, // -126 x -0.0333 + 0.5 = 4.7
      {"on rate, busy machine", 30, 100, -6, -6},    // 42 x -0.0333 + 0.5 = -0.9
      {"too slow, loaded", 10, 100, -12, -12 - 3},   // -2.8 - 1.4 + 0.5 = -3.7
      {"clamped low", 0, 100, -16, -16},
      {"clamped high", 30, 0, -3, -3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SpeedAdjust speed;
    FixedCpu cpu(c.load);
    EXPECT_EQ(std::clamp(c.complexity, -16, -3), speed.Update(1000, c.estimated_fps, 30, &cpu,
                                                              c.complexity))
        << "the first call only starts the clock";
    // The call comes 5001 ms after the first, so it evaluates. In the sums above, r is the
    // estimated rate minus 30 and u the load minus 80. For "clamped low", -4.2 - 1.4 + 0.5 = -5.1
    // takes -16 to -21, held at -16; for "clamped high", 5.6 + 0.5 = 6.1 takes -3 to 3, held at
    // -3.
    EXPECT_EQ(c.expected, speed.Update(6001, c.estimated_fps, 30, &cpu, c.complexity));
  }
}

// Gives a test a started 640x480 encoder and feeds it made-up pictures, while the driver and
// manager behind parts_ record what reaches them.
class ViEEncoderTest : public ::testing::Test {
protected:
  ViEEncoderTest() : encoder_(nullptr, nullptr, parts_.Parts()) {}

  void SetUp() override {
    VideoCodec codec;
    codec.codecType = 1;
    std::strcpy(codec.plName, "VP8");
    codec.plType = 120;
    codec.width = 640;
    codec.height = 480;
    codec.complexity = -6;
    ASSERT_TRUE(encoder_.SetEncoder(codec, 30));
    encoder_.Start();
  }

  // Frames `spacing_ms` apart in capture time; the clock moves with them unless told not to.
  void Deliver(int frames, uint32_t spacing_ms = 34, bool move_clock = true) {
    for (int i = 0; i < frames; ++i) {
      if (move_clock)
        clock_.AdvanceTimeMillis(spacing_ms);
      VideoFrame frame;
      frame.VerifyAndAllocate(I420BufferSize(640, 480));
      frame.SetLength(I420BufferSize(640, 480));
      frame.width = 640;
      frame.height = 480;
      // The capture time advances even when the clock stands still, so two pictures do not share
      // one. With the default spacing the first picture is stamped 1034.
      frame.time_ms = time_ms_ += spacing_ms;
      encoder_.DeliverFrame(frame);
    }
  }
  TestEncoderDriver &Driver() { return *parts_.encoder_driver; }
  TestRtpRtcpMgr &Manager() { return *parts_.rtp_manager; }

  // The member order matters: encoder_ is built from parts_.Parts(), so parts_ must exist first,
  // and destruction in reverse ends the encoder while its parts and the fake clock are still
  // there.
  talk_base::ScopedFakeClock clock_;
  TestChannelParts parts_;
  ViEEncoder encoder_;
  uint32_t time_ms_ = 1000;
};

TEST_F(ViEEncoderTest, FramesReachTheDriverOnlyWhileStarted) {
  EXPECT_TRUE(Driver().running);
  EXPECT_EQ(&encoder_, Manager().video_feedback);
  Deliver(5);
  ASSERT_EQ(5u, Driver().encoded.size());
  EXPECT_EQ(90u * (1000 + 34), Driver().timestamps[0]) << "the 90 kHz clock of the capture time";
  EXPECT_EQ(1, Driver().encoded[0].codec_type);
  EXPECT_EQ(640, Driver().encoded[0].width);
  EXPECT_EQ(30, Driver().encoded[0].max_frame_rate);
  EXPECT_TRUE(Driver().encoded[0].codec_variant);
  encoder_.Stop();
  EXPECT_FALSE(Driver().running);
  Deliver(3);
  EXPECT_EQ(5u, Driver().encoded.size());
}

TEST_F(ViEEncoderTest, KeyFrameRequestsAtMostEvery300Ms) {
  struct Step {
    uint32_t advance_ms;
    bool key_expected;
  };
  // The advances add up to 0, 200, 300, 599 and 600 ms. Requests pass at 0, 300 and 600, so a gap
  // of exactly 300 ms is enough and a refused request does not restart the interval.
  const Step steps[] = {{0, true}, {200, false}, {100, true}, {299, false}, {1, true}};
  for (const Step &step : steps) {
    clock_.AdvanceTimeMillis(step.advance_ms);
    encoder_.OnKeyFrameRequest();
    EXPECT_EQ(step.key_expected, encoder_.frame_type_request() == ViEEncoder::kKeyFrame)
        << "after " << step.advance_ms;
    // The clock is held still, as 34 ms for each delivery would lengthen the gaps set by the
    // steps.
    Deliver(1, 34, false); // the next frame carries the request and clears it
    ASSERT_FALSE(Driver().encoded.empty());
    EXPECT_EQ(step.key_expected, Driver().encoded.back().key_frame_request);
  }
}

TEST_F(ViEEncoderTest, WhileAModuleSendsOnlyItsFeedbackGateDrops) {
  Manager().feedback_mode = -1; // a normal module sends
  Manager().congested = false;
  Deliver(10);
  EXPECT_EQ(10u, Driver().encoded.size());
  // Congestion now drops the pictures before the driver sees them. The run of 21 is the shortest
  // camera run that asks for a key frame, and the request has to wait until a picture gets
  // through.
  Manager().feedback_mode = 1;
  Manager().congested = true;
  Deliver(21);
  EXPECT_EQ(10u, Driver().encoded.size());
  EXPECT_EQ(21u, encoder_.dropped_frames());
  EXPECT_EQ(ViEEncoder::kKeyFrame, encoder_.frame_type_request()) << "21 drops in a row";
  Manager().congested = false;
  Deliver(1);
  ASSERT_EQ(11u, Driver().encoded.size());
  EXPECT_TRUE(Driver().encoded.back().key_frame_request);
}

TEST_F(ViEEncoderTest, TheFirstPictureOfAHalvedSizeCarriesAFrameRate) {
  Deliver(10);
  // The rate must be above zero before the size changes; otherwise the last check could not tell
  // an estimate lost in the change from one never made.
  ASSERT_GT(Driver().encoded.back().frame_rate, 0);
  encoder_.OnTargetBitrate(50000, 50); // far below what 640x480 needs
  clock_.AdvanceTimeMillis(10001);     // the next size decision is due
  Deliver(1, 34, false);
  ASSERT_EQ(11u, Driver().encoded.size());
  EXPECT_EQ(320, Driver().encoded.back().width);
  EXPECT_GT(Driver().encoded.back().frame_rate, 0) << "a frame rate of 0 loses the picture";
}

TEST_F(ViEEncoderTest, FeedbackReachesTheDriverAndEncodedPicturesTheManager) {
  encoder_.OnTargetBitrate(5000000, 80);
  EXPECT_EQ(80, Driver().rtt);
  // The two arguments differ, so handing the driver the wrong one would show.
  encoder_.OnPictureLoss(7, 263);
  EXPECT_EQ(263, Driver().lost);
  encoder_.OnReferencePictureAck(12);
  EXPECT_EQ(12, Driver().acked);
  EncodedFrameInfo info;
  EncodedImage image;
  const uint8_t bytes[3] = {1, 2, 3};
  encoder_.OnEncodedFrame(info, image, bytes, 0, nullptr);
  EXPECT_EQ(0, Manager().sent_frames) << "an empty picture is not sent";
  encoder_.OnEncodedFrame(info, image, bytes, sizeof(bytes), nullptr);
  EXPECT_EQ(1, Manager().sent_frames);
}

} // namespace
} // namespace webrtc
