/*
 * Runs the capture module against virtual cameras described by device strings, and its format
 * choice alone against a scripted list of types. The capture tests go through one order: describe
 * the devices, Init, StartCapture, wait on a collector until enough frames have come, StopCapture.
 * The collector is declared ahead of the module, so it is destroyed after the module that delivers
 * into it. The fixture keeps Media Foundation loaded around its tests; the plain tests at the end
 * load and unload it themselves or don't need it.
 */
#include "video/capture/video_capture_win32_mf.h"

#include <cstdlib>
#include <memory>

#include "video/capture/camera_capture_fixture.h"
#include "video/capture/mf_platform.h"
#include "video/capture/mf_video_type.h"

namespace webrtc {
namespace {

// Modules are locals of the test bodies, so they are gone before TearDown unloads the platform
// they run on.
class VideoCaptureWin32MFTest : public CameraDevicesFixture {
protected:
  void SetUp() override {
    MFPlatform::Load();
    // A fatal assertion here in SetUp makes gtest skip the test body, so no module is started on a
    // platform that failed to load.
    ASSERT_TRUE(MFPlatform::IsLoaded());
  }
  void TearDown() override {
    MFPlatform::Unload();
    CameraDevicesFixture::TearDown();
  }
};

// The request asks for I420 in all rows, yet the capability must report the subtype the camera
// offers: the module rewrites its capability with the choice. The 800x600 row shows the same for
// the size, which comes back as 640x480.
TEST_F(VideoCaptureWin32MFTest, PatternFramesArriveInOrderAtTheChosenFormat) {
  struct Case {
    const char *devices;
    VideoCaptureCapability requested;
    int32_t width, height, raw_type;
  } cases[] = {
      {"pattern,id=cam", VideoCaptureCapability(640, 480, 30, kRawI420), 640, 480, kRawI420},
      {"pattern,id=cam,formats=nv12", VideoCaptureCapability(320, 240, 30, kRawI420), 320, 240,
       kRawNV12},
      {"pattern,id=cam,formats=yuy2", VideoCaptureCapability(800, 600, 30, kRawI420), 640, 480,
       kRawYUY2},
      {"pattern,id=cam,formats=rgb24", VideoCaptureCapability(320, 240, 30, kRawI420), 320, 240,
       kRawRGB24},
  };
  for (const Case &c : cases) {
    UseDevices(c.devices);
    FrameCollector collector;
    VideoCaptureWin32MF module;
    ASSERT_EQ(0, module.Init("virtual:cam", &collector, kCaptureDeviceCamera)) << c.devices;
    ASSERT_EQ(0, module.StartCapture(c.requested)) << c.devices;
    EXPECT_EQ(c.width, module.capture_capability().width) << c.devices;
    EXPECT_EQ(c.height, module.capture_capability().height) << c.devices;
    EXPECT_EQ(c.raw_type, module.capture_capability().rawType) << c.devices;
    // Waiting for five frames is what makes the indexing of frames[0] to frames[4] below valid;
    // the assertion ends the test if fewer arrive.
    ASSERT_TRUE(collector.WaitFor(5)) << c.devices;
    EXPECT_TRUE(module.preview_running());
    EXPECT_EQ(0, module.StopCapture());
    EXPECT_FALSE(module.preview_running());
    // The list is taken after StopCapture, so the checks run on the result of a finished capture.
    const std::vector<DeliveredFrame> frames = collector.Frames();
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(static_cast<uint32_t>(c.width), frames[i].width) << c.devices;
      EXPECT_NE(-1, frames[i].number) << c.devices << " frame " << i;
      if (i > 0) {
        // A picture may be replaced by a newer one before the sink asks; order holds.
        EXPECT_LT(frames[i - 1].number, frames[i].number) << c.devices << " frame " << i;
      }
    }
  }
}

// The request stays at 30 in all three rows, so a result of 10 or 25 can only come from the clip.
// 60 is cut to 30, 5 is lifted to 10, and 25 lies inside the limits and passes unchanged.
TEST_F(VideoCaptureWin32MFTest, TheRateFollowsTheChosenType) {
  const struct {
    int clip_fps;
    int32_t capability_fps;
  } cases[] = {{60, 30}, {5, 10}, {25, 25}};
  for (const auto &c : cases) {
    UseDevices("y4m,id=clip,file=" + WriteClip(64, 32, c.clip_fps, 4));
    FrameCollector collector;
    VideoCaptureWin32MF module;
    ASSERT_EQ(0, module.Init("virtual:clip", &collector, kCaptureDeviceCamera));
    ASSERT_EQ(0, module.StartCapture(VideoCaptureCapability(64, 32, 30, kRawI420)));
    EXPECT_EQ(c.capability_fps, module.capture_capability().maxFPS) << c.clip_fps;
    module.StopCapture();
  }
}

TEST_F(VideoCaptureWin32MFTest, FramesComeAtTheCamerasRate) {
  UseDevices("pattern,id=cam,formats=i420");
  FrameCollector collector;
  VideoCaptureWin32MF module;
  ASSERT_EQ(0, module.Init("virtual:cam", &collector, kCaptureDeviceCamera));
  module.SetCaptureFrameRate(31);
  ASSERT_EQ(0, module.StartCapture(VideoCaptureCapability(320, 240, 30, kRawI420)));
  ASSERT_TRUE(collector.WaitFor(1));
  // Timing starts once frames are flowing, which keeps the camera's start-up time out of the
  // measurement. Frames that have already arrived are counted in `first`, because the collector's
  // total is cumulative.
  const size_t first = collector.Frames().size();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(collector.WaitFor(first + 20));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  module.StopCapture();
  // The tolerance accepts 20 to 40 frames a second, so the 20 frames may take between 0.5 and 1
  // second; at exactly 30 they take about 0.67.
  EXPECT_NEAR(30.0, 20 / seconds, 10.0);
}

TEST_F(VideoCaptureWin32MFTest, ASecondStartKeepsTheSinkAndASilentCameraSendsNothing) {
  UseDevices("pattern,id=cam;pattern,id=quiet,silent=mediafoundation");
  FrameCollector collector;
  VideoCaptureWin32MF module;
  ASSERT_EQ(0, module.Init("virtual:cam", &collector, kCaptureDeviceCamera));
  ASSERT_EQ(0, module.StartCapture(VideoCaptureCapability(320, 240, 30, kRawI420)));
  ASSERT_TRUE(collector.WaitFor(2));
  // This start comes without a StopCapture in between. It must succeed and leave frames flowing
  // into the same collector.
  ASSERT_EQ(0, module.StartCapture(VideoCaptureCapability(320, 240, 30, kRawI420)));
  const size_t before = collector.Frames().size();
  // The target is relative to the count after the second start, since the frames of the first
  // start alone would satisfy a plain WaitFor(3).
  EXPECT_TRUE(collector.WaitFor(before + 3));
  module.StopCapture();

  FrameCollector quiet_frames;
  VideoCaptureWin32MF quiet;
  ASSERT_EQ(0, quiet.Init("virtual:quiet", &quiet_frames, kCaptureDeviceCamera));
  ASSERT_EQ(0, quiet.StartCapture(VideoCaptureCapability(320, 240, 30, kRawI420)));
  // Silence can only be tested for a bounded time. At 30 frames a second, 400 ms is room for about
  // 12 pictures. StartCapture itself still succeeds on this camera.
  EXPECT_FALSE(quiet_frames.WaitFor(1, std::chrono::milliseconds(400)));
  quiet.StopCapture();
}

TEST_F(VideoCaptureWin32MFTest, InitFailsForUnknownOrOverlongIds) {
  UseDevices("pattern,id=cam");
  const struct {
    std::string id;
    int32_t result;
  } cases[] = {{"virtual:other", -1}, {"virtual:cam", 0}, {std::string(1025, 'x'), -1}};
  for (const auto &c : cases) {
    FrameCollector collector;
    VideoCaptureWin32MF module;
    // A failure message shows just the first 16 characters of the id, which keeps the
    // 1025-character row readable.
    EXPECT_EQ(c.result, module.Init(c.id.c_str(), &collector, kCaptureDeviceCamera))
        << c.id.substr(0, 16);
  }
}

// A source with a fixed list of preview types.
class ScriptedSource : public IMFCaptureSource {
public:
  struct Offer {
    GUID subtype;
    int32_t width, height, fps;
  };
  // The offers are served in the order given here, and the order matters to the choice, so rows of
  // the test below may not be sorted.
  explicit ScriptedSource(std::vector<Offer> offers) : offers_(std::move(offers)) {}
  HRESULT QueryInterface(const IID &, void **) override { return E_NOINTERFACE; }
  // The count is constant because the source lives on the test's stack: releasing it must not
  // delete it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT GetAvailableDeviceMediaType(DWORD, DWORD index, IMFMediaType **type) override {
    // This error is how a Media Foundation source ends its list; a caller walks the index up from
    // 0 until it sees it. An empty offer list gives it at once.
    if (index >= offers_.size())
      return MF_E_NO_MORE_TYPES;
    const Offer &offer = offers_[index];
    *type = CreateVideoType(offer.subtype, offer.width, offer.height, offer.fps);
    return S_OK;
  }
  // Accepts any type without recording it, as the test reads the outcome from the capability
  // alone.
  HRESULT SetCurrentDeviceMediaType(DWORD, IMFMediaType *) override { return S_OK; }

private:
  std::vector<Offer> offers_;
};

// The rows with 800x600 show that offer order counts: 640x480 wins when it is listed before
// 1280x720, but once the larger type has been chosen the smaller one does not replace it. The two
// I420 rows share their offers and differ in the requested rate: 30 moves the choice from 15 to
// 30, while 20 leaves it at 15. The last two rows check the limits on the reported rate, which
// hold even when the request itself is 60.
TEST(MFFormatChoiceTest, TwoPassesPickSizeThenRate) {
  using Offer = ScriptedSource::Offer;
  struct Case {
    const char *name;
    std::vector<Offer> offers;
    VideoCaptureCapability requested;
    int32_t width, height, fps, raw_type;
  } cases[] = {
      {"exact size",
       {{MFVideoFormat_NV12, 1280, 720, 30}, {MFVideoFormat_NV12, 640, 480, 30}},
       VideoCaptureCapability(640, 480, 30, kRawI420),
       640,
       480,
       30,
       kRawNV12},
      {"nearest by distance with no worse aspect",
       {{MFVideoFormat_YUY2, 320, 240, 30},
        {MFVideoFormat_YUY2, 640, 480, 30},
        {MFVideoFormat_YUY2, 1280, 720, 30}},
       VideoCaptureCapability(800, 600, 30, kRawI420),
       640,
       480,
       30,
       kRawYUY2},
      {"a smaller type after a larger choice is below the capped area",
       {{MFVideoFormat_YUY2, 1280, 720, 30}, {MFVideoFormat_YUY2, 640, 480, 30}},
       VideoCaptureCapability(800, 600, 30, kRawI420),
       1280,
       720,
       30,
       kRawYUY2},
      {"second pass raises the rate up to the request",
       {{MFVideoFormat_I420, 640, 480, 15}, {MFVideoFormat_I420, 640, 480, 30}},
       VideoCaptureCapability(640, 480, 30, kRawI420),
       640,
       480,
       30,
       kRawI420},
      {"a rate above the request is not taken",
       {{MFVideoFormat_I420, 640, 480, 15}, {MFVideoFormat_I420, 640, 480, 30}},
       VideoCaptureCapability(640, 480, 20, kRawI420),
       640,
       480,
       15,
       kRawI420},
      {"60 fps limited to 30",
       {{MFVideoFormat_RGB24, 320, 240, 60}},
       VideoCaptureCapability(320, 240, 60, kRawI420),
       320,
       240,
       30,
       kRawRGB24},
      {"5 fps raised to 10",
       {{MFVideoFormat_MJPG, 320, 240, 5}},
       VideoCaptureCapability(320, 240, 30, kRawI420),
       320,
       240,
       10,
       kRawMJPEG},
  };
  MFPlatform::Load();
  for (const Case &c : cases) {
    ScriptedSource source(c.offers);
    // Works on a copy, since the call overwrites the request with the chosen format.
    VideoCaptureCapability capability = c.requested;
    // Passing null for the chosen type is allowed when just the rewritten capability is wanted.
    ASSERT_EQ(S_OK, VideoCaptureWin32MF::ChooseDeviceFormat(&source, capability, nullptr))
        << c.name;
    EXPECT_EQ(c.width, capability.width) << c.name;
    EXPECT_EQ(c.height, capability.height) << c.name;
    EXPECT_EQ(c.fps, capability.maxFPS) << c.name;
    EXPECT_EQ(c.raw_type, capability.rawType) << c.name;
  }
  ScriptedSource empty({});
  VideoCaptureCapability capability(640, 480, 30, kRawI420);
  // With nothing to choose from, the result is E_UNEXPECTED and not the MF_E_NO_MORE_TYPES that
  // the source returned.
  EXPECT_EQ(E_UNEXPECTED, VideoCaptureWin32MF::ChooseDeviceFormat(&empty, capability, nullptr));
  MFPlatform::Unload();
}

// One absent library or one absent entry point is enough to leave the whole platform unloaded;
// there is no partly loaded state.
TEST(MFPlatformTest, LoadingFollowsTheLibraryAndEntryPointRules) {
  const struct {
    const char *missing_library;
    const char *missing_entry;
    bool loaded;
  } cases[] = {
      {"", "", true},
      {"mf.dll", "", false},
      {"Mfplat.dll", "", false},
      {"", "MFUnlockWorkQueue", false},
      {"", "MFCreateDeviceSourceActivate", false},
  };
  for (const auto &c : cases) {
    // Both names are set on each pass, so a row also clears what the previous row had made
    // missing, and they must be in place before Load looks for them.
    media_foundation::SetMissingLibrary(c.missing_library);
    media_foundation::SetMissingEntryPoint(c.missing_entry);
    MFPlatform::Load();
    EXPECT_EQ(c.loaded, MFPlatform::IsLoaded()) << c.missing_library << c.missing_entry;
    // Unload runs after failed loads too and must leave the platform unloaded either way.
    MFPlatform::Unload();
    EXPECT_FALSE(MFPlatform::IsLoaded());
  }
  // Clears the settings so that later tests can load the platform again.
  media_foundation::SetMissingLibrary("");
  media_foundation::SetMissingEntryPoint("");
  FrameCollector collector;
  VideoCaptureWin32MF module;
  // The loop's last Unload is still in force, so this Init runs without Media Foundation.
  EXPECT_EQ(-1, module.Init("virtual:cam", &collector, kCaptureDeviceCamera));
}

// The boundary is 6.2. A major number alone is enough to decide, as 5 and 7 show. An unset
// variable or text that is not a version, including a bad minor part as in 6.x, counts as later.
TEST(WindowsVersionTest, TheSettingDecidesWindows8OrLater) {
  const struct {
    const char *setting;
    bool later;
  } cases[] = {{nullptr, true}, {"10.0", true}, {"6.2", true},  {"6.1", false},
               {"5", false},    {"7", true},    {"junk", true}, {"6.x", true}};
  for (const auto &c : cases) {
    // Null stands for removing the variable, which is a different case from setting it to some
    // text.
    if (c.setting == nullptr)
      unsetenv("TELVO_WINDOWS_VERSION");
    else
      setenv("TELVO_WINDOWS_VERSION", c.setting, 1);
    EXPECT_EQ(c.later, IsWindows8OrLater()) << (c.setting ? c.setting : "unset");
  }
  // The environment belongs to the whole process, so the last row's value must not stay behind for
  // other tests.
  unsetenv("TELVO_WINDOWS_VERSION");
}

} // namespace
} // namespace webrtc
