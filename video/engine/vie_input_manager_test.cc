// The capture input manager and capturer over the virtual cameras: device lookup, allocation,
// the time-line's duplicate drop, focus points to the call engine's observer, and the
// watchdog's Media Foundation → DirectShow fallback.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/thread.h"
#include "platform/video_source/video_device_list.h"
#include "video/capture/camera_capture_fixture.h"
#include "video/capture/mf_platform.h"
#include "video/engine/vie_base.h"
#include "video/engine/vie_capture.h"
#include "video/engine/vie_capturer.h"
#include "video/engine/vie_input_manager.h"

namespace webrtc {
namespace {

using namespace std::chrono_literals;

struct StateReport {
  std::string id;
  int state;
  uint32_t elapsed_ms;
};

// Records device states and counts delivered pictures.
class Recorder : public ViECapturerObserver,
                 public ViECapturerFrameCallback,
                 public ViEFrameCallback {
public:
  void OnCaptureState(const std::string &id, int state, uint32_t elapsed_ms) override {
    std::lock_guard<std::mutex> guard(mutex_);
    states_.push_back({id, state, elapsed_ms});
    changed_.notify_all();
  }
  void OnCaptureNotice(const std::string &, const char *) override {}
  void OnFocusPoint(const std::string &, bool, float, float) override {}
  // Both delivery interfaces feed one counter, so a test should register a Recorder for just one
  // of them at a time, or a picture would count twice.
  void DeliverCapturedFrame(VideoFrame &, bool) override { Count(); }
  void DeliverFrame(const VideoFrame &) override { Count(); }

  std::vector<StateReport> states() {
    std::lock_guard<std::mutex> guard(mutex_);
    return states_;
  }
  int frames() {
    std::lock_guard<std::mutex> guard(mutex_);
    return frames_;
  }
  bool WaitForFrames(int count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before the first wait, so pictures that arrived earlier count, and
    // going past the number is enough as well.
    return changed_.wait_for(lock, limit, [&] { return frames_ >= count; });
  }
  bool WaitForState(int state, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The whole history is searched, so a state reported before this call is found at once.
    return changed_.wait_for(lock, limit, [&] {
      for (const StateReport &report : states_)
        if (report.state == state)
          return true;
      return false;
    });
  }
  // The result points into `reports` and may be read only while that vector lives; when states()
  // is passed directly, that is until the end of the full expression.
  const StateReport *Find(const std::vector<StateReport> &reports, int state) {
    for (const StateReport &report : reports)
      if (report.state == state)
        return &report;
    return nullptr;
  }

private:
  void Count() {
    std::lock_guard<std::mutex> guard(mutex_);
    ++frames_;
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<StateReport> states_;
  int frames_ = 0;
};

// Virtual cameras for the length of a test (UseDevices); V4L2 cameras of the machine come first.
class InputManagerTest : public CameraDevicesFixture {
protected:
  void SetUp() override {
    // Both variables are cleared before the platform is loaded, so values from the caller's shell
    // do not influence the tests.
    unsetenv("DISPLAY");
    unsetenv("TELVO_WINDOWS_VERSION");
    MFPlatform::Load();
  }
  void TearDown() override {
    MFPlatform::Unload();
    CameraDevicesFixture::TearDown();
  }
  ViEEngineParts parts_;
};

TEST_F(InputManagerTest, FindsDevicesByIndexPrefixAndExactId) {
  UseDevices("pattern,id=front-cam,name=Front;pattern,id=back-cam,name=Back");
  ViEInputManager manager(parts_);
  EXPECT_EQ(0, manager.NumberOfCaptureDevices()); // no lists before Init
  ASSERT_TRUE(manager.Init(nullptr));
  // The two virtual cameras follow the machine's own, which makes Back the index real_cameras_ +
  // 1. The exact sum also requires that no screens are listed.
  ASSERT_EQ(static_cast<int32_t>(real_cameras_ + 2), manager.NumberOfCaptureDevices());

  char name[ViEInputManager::kExactTextSize];
  char id[ViEInputManager::kExactTextSize];
  ASSERT_EQ(0, manager.GetCaptureDevice(real_cameras_ + 1, name, sizeof name, id, sizeof id));
  EXPECT_STREQ("Back", name);
  // Copied out, because the next lookup is handed the same buffer.
  const std::string back_id = id;
  EXPECT_EQ(-1, manager.GetCaptureDevice(real_cameras_ + 2, name, sizeof name, id, sizeof id));

  struct Case {
    std::string text;
    bool in_a_list;
    bool exact;
  };
  const std::string prefix = back_id.substr(0, back_id.size() - 1);
  // The id without its last character is found as a prefix but is not exact. With an x added it
  // fails both ways, since the x is compared with the terminator of the listed id.
  const Case cases[] = {
      {back_id, true, true},
      {prefix, true, false},
      {back_id + "x", false, false},
      {"no-such-camera", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // In the prefix row the failed exact lookup leaves kind alone, so the check below still reads
    // what FindDeviceList stored.
    int kind = -1;
    EXPECT_EQ(c.in_a_list, manager.FindDeviceList(c.text.c_str(), &kind) != nullptr);
    EXPECT_EQ(c.exact, manager.FindCaptureDevice(c.text.c_str(), &kind));
    if (c.in_a_list) {
      EXPECT_EQ(kCaptureDeviceCamera, kind);
    }
  }
  EXPECT_EQ(nullptr, manager.FindDeviceList(nullptr));
  EXPECT_FALSE(manager.FindCaptureDevice(nullptr, nullptr));
}

TEST_F(InputManagerTest, OneDeviceAtATime) {
  UseDevices("pattern,id=solo-cam");
  ViEInputManager manager(parts_);
  Recorder recorder;
  EXPECT_EQ(-1, manager.AllocateCaptureDevice("solo-cam", &recorder)); // before Init
  ASSERT_TRUE(manager.Init(nullptr));
  char name[512], id[512];
  ASSERT_EQ(0, manager.GetCaptureDevice(real_cameras_, name, sizeof name, id, sizeof id));

  EXPECT_EQ(-1, manager.StartCapture(320, 240, 30, 0)); // nothing open
  EXPECT_EQ(-1, manager.SetDeviceRotation(90));
  // A refused id must leave no capturer behind, or the next allocation would be refused as well.
  EXPECT_EQ(-1, manager.AllocateCaptureDevice("unknown", &recorder));
  EXPECT_EQ(0, manager.AllocateCaptureDevice(id, &recorder));
  EXPECT_EQ(-1, manager.AllocateCaptureDevice(id, &recorder));
  EXPECT_EQ(0, manager.SetDeviceRotation(90));
  // Release clears the open device, so rotation is refused again and the same id can be opened a
  // second time.
  manager.ReleaseCaptureDevice();
  EXPECT_EQ(-1, manager.SetDeviceRotation(90));
  EXPECT_EQ(0, manager.AllocateCaptureDevice(id, &recorder));

  // The callback goes to the buffer, which exists since Init, so it can be in place before the
  // first picture.
  manager.SetPreviewCallback(&recorder);
  ASSERT_EQ(0, manager.StartCapture(320, 240, 30, 0));
  EXPECT_TRUE(recorder.WaitForFrames(3, 10s));
  manager.StopCapture();
  manager.ReleaseCaptureDevice();
  EXPECT_EQ(nullptr, recorder.Find(recorder.states(), kCaptureFailed));
}

TEST_F(InputManagerTest, PictureRepeatingTheCaptureTimeIsDropped) {
  UseDevices("pattern,id=time-cam");
  ViEInputManager manager(parts_);
  ASSERT_TRUE(manager.Init(nullptr));
  Recorder recorder;
  manager.SetPreviewCallback(&recorder);

  struct Step {
    uint32_t capture_ms;
    bool preview_only;
    int frames_after;
  };
  // The first picture starts the time line. The second 1000 has an elapsed time of 0 and is
  // dropped, and 1033 adds 33 ms. The preview-only picture repeating 1033 is kept although it adds
  // nothing, and 1066 adds another 33.
  const Step steps[] = {
      {1000, false, 1}, {1000, false, 1}, {1033, false, 2}, {1033, true, 3}, {1066, false, 4},
  };
  constexpr uint32_t kWidth = 16, kHeight = 16;
  for (const Step &step : steps) {
    SCOPED_TRACE(step.capture_ms);
    VideoFrame frame(kVideoI420);
    // I420 has one full plane and two quarter-size planes: 16 x 16 x 3 / 2 = 384 bytes.
    ASSERT_EQ(0, frame.VerifyAndAllocate(kWidth * kHeight * 3 / 2));
    std::memset(frame.buffer, 128, frame.capacity);
    frame.length = frame.capacity;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.time_ms = step.capture_ms;
    frame.preview_only = step.preview_only;
    // No device is open; the test takes the capturer's place, which lets it choose the capture
    // times exactly.
    manager.DeliverCapturedFrame(frame, false);
    manager.buffer()->GetMaskPaths(); // the buffer has handled the picture
    EXPECT_TRUE(recorder.WaitForFrames(step.frames_after, 2s));
    // The wait above is also content with too many pictures, so the equality is what proves that
    // the repeated one did not arrive.
    EXPECT_EQ(step.frames_after, recorder.frames());
  }
}

struct FocusReport {
  std::string id;
  bool flag;
  float x;
  float y;
  // The floats are compared exactly, which suits values that must be passed on unchanged.
  bool operator==(const FocusReport &other) const {
    return id == other.id && flag == other.flag && x == other.x && y == other.y;
  }
};

class StatusLog : public ViECaptureDeviceObserver {
public:
  void OnCaptureDeviceStatus(const std::string &id, int status, int) override {
    std::lock_guard<std::mutex> guard(mutex_);
    reports.emplace_back(id, status);
    changed_.notify_all();
  }
  void OnCaptureDeviceValue(const std::string &, int) override {}
  // Nobody is woken here, unlike for a status: the test reads the focus points straight after the
  // calls that cause them.
  void OnCaptureValue(const std::string &id, bool flag, float x, float y) override {
    std::lock_guard<std::mutex> guard(mutex_);
    focus_points.push_back({id, flag, x, y});
  }
  std::vector<std::pair<std::string, int>> Reports() {
    std::lock_guard<std::mutex> guard(mutex_);
    return reports;
  }
  std::vector<FocusReport> FocusPoints() {
    std::lock_guard<std::mutex> guard(mutex_);
    return focus_points;
  }
  // Looks through all statuses so far, so one that arrived before the call satisfies it
  // immediately.
  bool WaitForStatus(int status, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      for (const auto &report : reports)
        if (report.second == status)
          return true;
      return false;
    });
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, int>> reports;
  std::vector<FocusReport> focus_points;
};

TEST_F(InputManagerTest, FocusPointsReachTheRegisteredObserver) {
  UseDevices("pattern,id=focus-cam");
  // Declared ahead of the engine and still alive at VideoEngine::Delete, so the thread outlasts
  // the engine that was given it.
  talk_base::AutoThread network;
  VideoEngine *engine = VideoEngine::Create(nullptr, &network);
  ASSERT_NE(nullptr, engine);
  ViEBase *base = ViEBase::GetInterface(engine);
  ViECapture *capture = ViECapture::GetInterface(engine);
  ASSERT_EQ(0, base->Init(nullptr));
  StatusLog log;
  capture->RegisterObserver(&log);
  char name[ViECapture::kDeviceTextSize], id[ViECapture::kDeviceTextSize];
  // Real cameras come first and no screens are listed, so the last index is the virtual camera.
  ASSERT_EQ(0, capture->GetCaptureDevice(capture->NumberOfCaptureDevices() - 1, name, id));
  ASSERT_EQ(0, capture->AllocateCaptureDevice(id));
  ASSERT_EQ(0, capture->StartCapture(320, 240, 30, 0));
  ASSERT_TRUE(log.WaitForStatus(0, 5s)) << "no first picture";

  // A focus point as the capturer reports it (already mirrored for a camera), then the one
  // the capturer itself gives at once when the capture stops: hidden.
  auto *from_capturer = dynamic_cast<ViECapturerObserver *>(capture);
  // The cast goes sideways to another base of the object behind ViECapture and gives null if that
  // object does not implement it.
  ASSERT_NE(nullptr, from_capturer);
  from_capturer->OnFocusPoint(id, true, 0.75f, 0.5f);
  capture->StopCapture();
  const std::vector<FocusReport> expected = {{id, true, 0.75f, 0.5f}, {id, false, 0, 0}};
  // There is no wait before this check: the hidden point has to be in the log by the time
  // StopCapture returns.
  EXPECT_EQ(expected, log.FocusPoints());

  capture->DeregisterObserver();
  from_capturer->OnFocusPoint(id, true, 0.1f, 0.1f); // nobody to tell
  EXPECT_EQ(expected.size(), log.FocusPoints().size());
  capture->ReleaseCaptureDevice();
  // The device and both interfaces are given back before the engine is deleted, and the deletion
  // has to report success.
  capture->Release();
  base->Release();
  EXPECT_TRUE(VideoEngine::Delete(engine));
}

TEST_F(InputManagerTest, CaptureInterfaceRefusesBadInputFromTheCallEngine) {
  UseDevices("pattern,id=iface-cam");
  talk_base::AutoThread network;
  VideoEngine *engine = VideoEngine::Create(nullptr, &network);
  ASSERT_NE(nullptr, engine);
  ViEBase *base = ViEBase::GetInterface(engine);
  ViECapture *capture = ViECapture::GetInterface(engine);
  StatusLog log;
  capture->RegisterObserver(&log);
  EXPECT_EQ(-1, capture->AllocateCaptureDevice("iface-cam")); // not initialised
  ASSERT_EQ(0, base->Init(nullptr));

  const int count = capture->NumberOfCaptureDevices();
  ASSERT_EQ(static_cast<int>(real_cameras_ + 1), count);
  char name[ViECapture::kDeviceTextSize], id[ViECapture::kDeviceTextSize];
  // Covers a negative index, the first one past the end and the largest int.
  for (int index : {-1, count, INT32_MAX})
    EXPECT_EQ(-1, capture->GetCaptureDevice(index, name, id)) << index;
  ASSERT_EQ(0, capture->GetCaptureDevice(count - 1, name, id));

  // 1024 characters plus the terminator do not fit a lookup buffer of 1024 bytes.
  const std::string too_long(1024, 'i');
  EXPECT_EQ(-1, capture->AllocateCaptureDevice(nullptr));
  EXPECT_EQ(-1, capture->AllocateCaptureDevice(too_long.c_str()));
  EXPECT_FALSE(capture->GetDeviceKind(too_long.c_str(), nullptr));
  EXPECT_EQ(-1, capture->AllocateCaptureDevice("no-such-camera"));
  EXPECT_EQ(0, capture->AllocateCaptureDevice(id));
  EXPECT_EQ(-1, capture->AllocateCaptureDevice(id));
  EXPECT_EQ(-1, capture->StartCapture(UINT32_MAX, 240, 30, 0));
  // The area, 4294836225, is beyond INT32_MAX; ViEInputManager::StartCapture caps such a product
  // and does not refuse it.
  EXPECT_EQ(0, capture->StartCapture(65535, 65535, 30, 0)); // the device picks its nearest size
  capture->StopCapture();
  capture->ReleaseCaptureDevice();

  // The entries follow the order of the calls: the attempt before Init, the unknown camera, then
  // the calls with the listed id. The null and the over-long id leave no entry between them.
  const std::vector<std::pair<std::string, int>> expected = {
      {"iface-cam", 3}, {"no-such-camera", 3}, {id, 3}};
  std::vector<std::pair<std::string, int>> reports = log.Reports();
  ASSERT_GE(reports.size(), expected.size());
  // Starting the capture may add more statuses, so just the first three are compared.
  reports.resize(expected.size());
  EXPECT_EQ(expected, reports);
  capture->DeregisterObserver();
  capture->Release();
  base->Release();
  EXPECT_TRUE(VideoEngine::Delete(engine));
}

// The capturer driven directly, its thread the test's own.
class FallbackTest : public InputManagerTest {
protected:
  void SetUp() override {
    InputManagerTest::SetUp();
    thread_ = talk_base::CreateNamedThread("v.capturer");
    ASSERT_TRUE(thread_->Start());
  }
  void TearDown() override {
    // Tests that do not close the capturer themselves, or stop at a failed ASSERT, leave it to
    // this call, which has to come while the thread still runs.
    if (capturer_)
      capturer_->Close();
    thread_->Stop();
    InputManagerTest::TearDown();
  }
  std::string OpenAndStart(const std::string &description, const std::string &wanted_id) {
    UseDevices(description);
    // This manager only looks up the id and is gone on return, while the capturer works on. That
    // is why the capturer gets recorder_ as its frame callback.
    ViEInputManager lists(parts_);
    EXPECT_TRUE(lists.Init(nullptr));
    char name[512], id[512];
    EXPECT_EQ(0, lists.GetCaptureDevice(real_cameras_, name, sizeof name, id, sizeof id));
    // The listed id may hold more than the wanted text, so it is searched for it, and the full id
    // is returned for later opens and for IsFallbackDevice.
    EXPECT_NE(nullptr, strstr(id, wanted_id.c_str()));
    capturer_ = new ViECapturer(&recorder_, thread_.get(), &recorder_);
    capturer_->OpenDevice(id, kCaptureDeviceCamera);
    capturer_->StartCapture(320, 240, 30);
    return id;
  }
  void Close() {
    capturer_->Close();
    // Cleared so that TearDown does not close the capturer a second time.
    capturer_ = nullptr;
  }
  std::unique_ptr<talk_base::Thread> thread_;
  ViECapturer *capturer_ = nullptr;
  Recorder recorder_;
};

TEST_F(FallbackTest, SilentUnderMediaFoundationIsReopenedThroughDirectShowOnce) {
  const std::string id =
      OpenAndStart("pattern,id=mf-silent-cam,silent=mediafoundation", "mf-silent-cam");
  // The limit has to cover the silent first open, the watchdog's wait and the reopen.
  ASSERT_TRUE(recorder_.WaitForFrames(3, 15s));
  // IsFallbackDevice needs no capturer, so the mark outlasts the one that set it, and the second
  // half of this test builds on that. The fallback tests use different camera ids, which keeps
  // their marks apart.
  EXPECT_TRUE(ViECapturer::IsFallbackDevice(id));
  const StateReport *first = recorder_.Find(recorder_.states(), kCaptureFirstFrame);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(nullptr, recorder_.Find(recorder_.states(), kCaptureFailed));
  Close();

  // Later opens go straight to DirectShow: the first picture comes well before the watchdog.
  Recorder again;
  capturer_ = new ViECapturer(&again, thread_.get(), &again);
  capturer_->OpenDevice(id, kCaptureDeviceCamera);
  capturer_->StartCapture(320, 240, 30);
  // Elapsed time starts again at a reopen, so a small value alone would not rule out another
  // fallback; the 4 s limit, shorter than the roughly five seconds a silent open is given, does.
  ASSERT_TRUE(again.WaitForState(kCaptureFirstFrame, 4s));
  EXPECT_LT(again.Find(again.states(), kCaptureFirstFrame)->elapsed_ms,
            static_cast<uint32_t>(ViECapturer::kWatchdogMs));
  // Needed here and not left to TearDown, because the capturer reports to `again`, which is
  // destroyed at the end of this body.
  Close();
}

TEST_F(FallbackTest, SilentUnderBothFailsAboutFiveSecondsAfterTheReopen) {
  const std::string id = OpenAndStart("pattern,id=all-silent-cam,silent=all", "all-silent-cam");
  // Two silent rounds of about five seconds come before the failure, so 15 s leaves some room.
  ASSERT_TRUE(recorder_.WaitForState(kCaptureFailed, 15s));
  EXPECT_TRUE(ViECapturer::IsFallbackDevice(id));
  const std::vector<StateReport> states = recorder_.states();
  // A single report means that the switch to DirectShow is not itself reported as a state.
  ASSERT_EQ(1u, states.size());
  EXPECT_EQ(id, states[0].id);
  // Elapsed counts from the reopen's start.
  EXPECT_GE(states[0].elapsed_ms, 4900u);
  // Counted from the first start, two rounds would give about 10000, so the upper bound also shows
  // that the count began again.
  EXPECT_LT(states[0].elapsed_ms, 8000u);
  EXPECT_EQ(0, recorder_.frames());
}

TEST_F(FallbackTest, RunningModuleIsOnlyRearmed) {
  const std::string id = OpenAndStart("pattern,id=running-cam,silent=all", "running-cam");
  // The camera delivers nothing, so the test itself reports the module as running.
  capturer_->OnCaptureState(kCaptureRunning);
  // Makes sure the report has been handled before the six seconds begin.
  capturer_->Barrier();
  EXPECT_FALSE(recorder_.WaitForState(kCaptureFailed, 6s));
  // A capturer that was not rearmed would have fallen back after about five seconds and failed
  // only after about ten, so within this wait it is the missing fallback mark that proves the
  // rearming.
  EXPECT_FALSE(ViECapturer::IsFallbackDevice(id));
  const std::vector<StateReport> states = recorder_.states();
  ASSERT_EQ(1u, states.size());
  EXPECT_EQ(kCaptureRunning, states[0].state);
}

} // namespace
} // namespace webrtc
