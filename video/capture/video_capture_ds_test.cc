/*
 * Drives VideoCaptureDS end to end over scripted cameras: each test describes its devices in the
 * string given to UseDevices, opens one by its "virtual:" id and judges the module by what reaches
 * a FrameCollector. Control calls run on the test's thread while frames arrive on another, so a
 * test waits on the collector before it reads what came.
 */
#include "video/capture/video_capture_ds.h"

#include <memory>

#include "video/capture/camera_capture_fixture.h"

namespace webrtc {
namespace {

class VideoCaptureDSTest : public CameraDevicesFixture {
protected:
  // Null when Init fails, so callers assert on the pointer before they use it.
  std::unique_ptr<VideoCaptureDS> Open(const char *id) {
    auto module = std::make_unique<VideoCaptureDS>();
    if (module->Init(id, &collector_, kCaptureDeviceCamera) != 0)
      return nullptr;
    return module;
  }
  // The modules keep a bare pointer to this. As a fixture member it outlives those held in a
  // test's body.
  FrameCollector collector_;
};

TEST_F(VideoCaptureDSTest, PatternFramesArriveInOrderOnTheCaptureThread) {
  struct Case {
    const char *devices;
    VideoCaptureCapability requested;
    int32_t raw_type;
    uint32_t width;
  } cases[] = {
      {"pattern,id=cam", VideoCaptureCapability(320, 240, 30, kRawI420), kRawI420, 320},
      {"pattern,id=cam,formats=yuy2", VideoCaptureCapability(640, 480, 30, kRawI420), kRawYUY2,
       640},
      // Bottom-up RGB24 from the camera arrives upright: the frame numbers read.
      {"pattern,id=cam,formats=rgb24", VideoCaptureCapability(320, 240, 30, kRawI420), kRawRGB24,
       320},
  };
  for (const Case &c : cases) {
    UseDevices(c.devices);
    // Declared before the module and so destroyed after it, since the module may deliver until it
    // is gone. A new one for each case keeps frames 0 to 4 those of that case.
    FrameCollector collector;
    auto module = std::make_unique<VideoCaptureDS>();
    ASSERT_EQ(0, module->Init("virtual:cam", &collector, kCaptureDeviceCamera)) << c.devices;
    ASSERT_EQ(0, module->StartCapture(c.requested)) << c.devices;
    // The camera's own format is reported, not the one asked for: each row requests kRawI420, yet
    // the second must answer kRawYUY2.
    EXPECT_EQ(c.raw_type, module->capture_capability().rawType) << c.devices;
    ASSERT_TRUE(collector.WaitFor(5)) << c.devices;
    EXPECT_EQ(0, module->StopCapture());
    const std::vector<DeliveredFrame> frames = collector.Frames();
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(c.width, frames[i].width) << c.devices;
      EXPECT_EQ(kVideoI420, frames[i].video_type) << c.devices;
      EXPECT_EQ("capture_thread", frames[i].thread) << c.devices;
      // A step of exactly 1 rules out lost, repeated and swapped frames; the first number may be
      // anything.
      if (i > 0) {
        EXPECT_EQ(frames[i - 1].number + 1, frames[i].number) << c.devices << " frame " << i;
      }
    }
  }
}

TEST_F(VideoCaptureDSTest, TheSmallerRateOfRequestAndCameraIsUsed) {
  UseDevices("pattern,id=cam,formats=i420");
  auto module = Open("virtual:cam");
  ASSERT_NE(nullptr, module);
  // The module's own limit is set above both expected rates, so that it is not what holds them
  // down.
  module->SetCaptureFrameRate(31);
  // 1280x720 runs at 15 fps at most; a request for 60 gets 15, one for 8 gets 8.
  const struct {
    int32_t fps;
    int expected_fps;
  } cases[] = {{60, 15}, {8, 8}};
  for (const auto &c : cases) {
    FrameCollector &collector = collector_;
    // Both cases share one collector, so each counts from what it already holds.
    const size_t before = collector.Frames().size();
    ASSERT_EQ(0, module->StartCapture(VideoCaptureCapability(1280, 720, c.fps, kRawI420)));
    const auto start = std::chrono::steady_clock::now();
    // Two thirds of a second's worth of frames: 2 * 15 / 3 = 10, or 2 * 8 / 3 = 5 in whole
    // numbers.
    ASSERT_TRUE(collector.WaitFor(before + 2 * c.expected_fps / 3, std::chrono::seconds(4)));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    module->StopCapture();
    const double rate = (collector.Frames().size() - before) / seconds;
    // With 35 percent either way, 15 fps passes from 9.75 to 20.25 and 8 fps from 5.2 to 10.8.
    EXPECT_NEAR(c.expected_fps, rate, c.expected_fps * 0.35) << "asked " << c.fps;
  }
}

TEST_F(VideoCaptureDSTest, NothingIsDeliveredAfterStopOrWhenSilent) {
  UseDevices("pattern,id=cam;pattern,id=quiet,silent=directshow");
  auto module = Open("virtual:cam");
  ASSERT_NE(nullptr, module);
  ASSERT_EQ(0, module->StartCapture(VideoCaptureCapability(320, 240, 30, kRawI420)));
  ASSERT_TRUE(collector_.WaitFor(2));
  EXPECT_EQ(0, module->StopCapture());
  // Counted after StopCapture has returned, so a frame that arrives during the stop is still
  // allowed.
  const size_t stopped_at = collector_.Frames().size();
  EXPECT_FALSE(collector_.WaitFor(stopped_at + 1, std::chrono::milliseconds(300)));
  // A restart rebuilds the connections and delivers again.
  ASSERT_EQ(0, module->StartCapture(VideoCaptureCapability(640, 480, 30, kRawI420)));
  ASSERT_TRUE(collector_.WaitFor(stopped_at + 2));
  EXPECT_EQ(640u, collector_.Frames().back().width);
  // Destroyed while capturing, with no StopCapture before it.
  module.reset();

  FrameCollector quiet_frames;
  VideoCaptureDS quiet;
  ASSERT_EQ(0, quiet.Init("virtual:quiet", &quiet_frames, kCaptureDeviceCamera));
  ASSERT_EQ(0, quiet.StartCapture(VideoCaptureCapability(320, 240, 30, kRawI420)));
  // A silent camera opens and starts without an error; only the missing frames show it.
  EXPECT_FALSE(quiet_frames.WaitFor(1, std::chrono::milliseconds(300)));
}

TEST_F(VideoCaptureDSTest, CamerasThatCannotBeUsedFail) {
  UseDevices("pattern,id=jpeg,formats=mjpeg;y4m,id=broken,file=/nonexistent.y4m;pattern,id=ok");
  struct Case {
    const char *id;
    int32_t init;
    int32_t start;
  } cases[] = {
      {"virtual:none", -1, -1},
      // No decompressor: the sink does not take MJPEG.
      {"virtual:jpeg", 0, -1},
      {"virtual:broken", 0, -1},
      {"virtual:ok", 0, 0},
  };
  for (const Case &c : cases) {
    VideoCaptureDS module;
    EXPECT_EQ(c.init, module.Init(c.id, &collector_, kCaptureDeviceCamera)) << c.id;
    // After a failed Init nothing is started, so the start value of the first row is not checked.
    if (c.init == 0) {
      EXPECT_EQ(c.start, module.StartCapture(VideoCaptureCapability(640, 480, 30, kRawI420)))
          << c.id;
    }
  }
}

} // namespace
} // namespace webrtc
