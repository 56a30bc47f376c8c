/*
 * Drives the camera manager against a mocked capture interface and a mocked observer. The
 * fixture's fake device table answers the manager's queries, and each test then checks which
 * capture calls or observer events come out of a selection, start, setter or callback. Most tests
 * call the callbacks directly on the test thread; the last one runs them on a second thread to
 * exercise the locking.
 */
#include "libvoip/voip2/camera_mgr_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "libvoip/voip2/mock_vie_interfaces.h"

namespace voip2 {
namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SetArgPointee;
using ::testing::StrEq;

class MockCameraObserver : public CameraMgrObserver {
public:
  MOCK_METHOD(void, OnCameraState, (const std::string &, int, unsigned), (override));
  MOCK_METHOD(void, OnCameraListChanged, (), (override));
  MOCK_METHOD(void, OnFocusPoint, (bool, float, float), (override));
  MOCK_METHOD(void, OnCameraEvent, (int), (override));
  MOCK_METHOD(void, OnCameraPicture, (const std::vector<uint8_t> &, unsigned, unsigned),
              (override));
  MOCK_METHOD(void, OnCameraCapability, (const std::string &, int32_t, int16_t), (override));
  MOCK_METHOD(void, OnCameraStatus, (const std::string &, voip::VideoCaptureType, int, int, int),
              (override));
  MOCK_METHOD(void, OnCameraDeviceValue, (const std::string &, int), (override));
  MOCK_METHOD(void, OnCaptureValue, (bool, float, float), (override));
  MOCK_METHOD(void, OnPreviewFrame, (const webrtc::VideoFrame &), (override));
};

// Differs from both fixed formats in every value, so a start with the wrong format cannot match by
// chance.
const CameraFormat kDefaultFormat = {640, 480, 15, 640 * 480};

// `kind` is what the manager casts to the capture type and compares when choosing a format;
// `first_value` and `location` come back in the device events.
struct KnownDevice {
  const char *name;
  const char *id;
  int kind;
  int first_value;
  int location;
};

const KnownDevice kKnownDevices[] = {
    {"Front camera", "cam-front", 0, 11, 1},
    {"Back camera", "cam-back", 0, 12, 2},
    {"Virtual", "virt-1", 1, 0, 0},
    {"Screen 1", "screen-1", 2, 0, 0},
};

// Capture calls without a default of their own return 0, which the manager takes as success, so
// allocation and start work unless a test says otherwise.
class CameraMgrImplTest : public testing::Test {
protected:
  void SetUp() override {
    ON_CALL(capture_, NumberOfCaptureDevices()).WillByDefault(Return(4));
    ON_CALL(capture_, GetCaptureDevice(_, _, _))
        .WillByDefault(Invoke([](int index, char *name, char *id) {
          if (index < 0 || index >= 4)
            return -1;
          std::strcpy(name, kKnownDevices[index].name);
          std::strcpy(id, kKnownDevices[index].id);
          return 0;
        }));
    ON_CALL(capture_, GetDeviceKind(_, _)).WillByDefault(Invoke([](const char *id, int *kind) {
      for (const KnownDevice &device : kKnownDevices)
        if (std::strcmp(device.id, id) == 0) {
          *kind = device.kind;
          return true;
        }
      return false;
    }));
    ON_CALL(capture_, GetDeviceValues(_, _, _))
        .WillByDefault(Invoke([](const char *id, int *first, int *location) {
          for (const KnownDevice &device : kKnownDevices)
            if (std::strcmp(device.id, id) == 0) {
              *first = device.first_value;
              *location = device.location;
              return 0;
            }
          return -1;
        }));
    // The constructor registers at once, so these expectations have to be in place before the
    // manager is built.
    EXPECT_CALL(capture_, RegisterObserver(_));
    EXPECT_CALL(capture_, RegisterFrameCallback(_));
    mgr_ = std::make_unique<CameraMgrImpl>(&capture_, &observer_, kDefaultFormat);
  }

  // The destructor's calls are expected before the manager is destroyed here. Release is only
  // recorded by the mock, which remains a member of the fixture.
  void TearDown() override {
    EXPECT_CALL(capture_, DeregisterObserver());
    EXPECT_CALL(capture_, DeregisterFrameCallback());
    EXPECT_CALL(capture_, Release());
    mgr_.reset();
  }

  NiceMock<webrtc::MockViECapture> capture_;
  NiceMock<MockCameraObserver> observer_;
  std::unique_ptr<CameraMgrImpl> mgr_;
};

TEST_F(CameraMgrImplTest, DevicesAreReadAsOneSequence) {
  EXPECT_EQ(4u, mgr_->GetDeviceCount());
  std::string name, id;
  ASSERT_TRUE(mgr_->GetDevice(3, &name, &id));
  EXPECT_EQ("Screen 1", name);
  EXPECT_EQ("screen-1", id);
  // Four devices have indexes 0 to 3, so 4 is the first one refused.
  EXPECT_FALSE(mgr_->GetDevice(4, &name, &id)) << "past the end";
  voip::VideoCaptureType type = voip::kVideoCaptureCamera;
  EXPECT_TRUE(mgr_->GetDeviceType("virt-1", &type));
  EXPECT_EQ(voip::kVideoCaptureVirtualCamera, type);
  // A value other than the previous answer is set first, so that a write by the failing call would
  // show.
  type = voip::kVideoCaptureDesktop;
  EXPECT_FALSE(mgr_->GetDeviceType("gone", &type));
  EXPECT_EQ(voip::kVideoCaptureDesktop, type) << "left untouched";
}

struct FormatCase {
  const char *id;
  bool mask_mode;
  CameraFormat expected;
};

// The two "screen-1" rows show that mask mode overrides the screen format, and the "virt-1" row
// that a virtual camera gets the default one.
TEST_F(CameraMgrImplTest, CaptureFormatByKindAndMode) {
  const FormatCase cases[] = {
      {"cam-front", false, kDefaultFormat},           {"virt-1", false, kDefaultFormat},
      {"screen-1", false, {1920, 1080, 24, 2073600}}, {"screen-1", true, {1280, 720, 30, 921600}},
      {"cam-back", true, {1280, 720, 30, 921600}},
  };
  for (const FormatCase &c : cases) {
    SCOPED_TRACE(std::string(c.id) + (c.mask_mode ? " in mask mode" : ""));
    // Closing the device left open by the previous row makes SelectDevice only store the id, so
    // the allocation and the single start both come from StartCamera.
    mgr_->StopCamera();
    ASSERT_TRUE(mgr_->SelectDevice(c.id));
    EXPECT_CALL(capture_, AllocateCaptureDevice(StrEq(c.id))).WillOnce(Return(0));
    EXPECT_CALL(capture_, StartCapture(c.expected.width, c.expected.height, c.expected.frame_rate,
                                       c.expected.pixel_limit))
        .WillOnce(Return(0));
    EXPECT_TRUE(mgr_->StartCamera(c.mask_mode));
    // Each row's expectations are checked and removed before the next row sets its own; the
    // ON_CALL defaults from SetUp stay in force.
    testing::Mock::VerifyAndClearExpectations(&capture_);
  }
}

TEST_F(CameraMgrImplTest, StartHandsTheStoredSettingsToTheCapturePath) {
  mgr_->SetCodecOption(9);
  // The 7 is neither 0 nor 1 and is folded to 2, which is why the flags below are expected as 1, 2
  // and 3.
  mgr_->SetDeviceFlags(1, 7, 3);
  mgr_->SetOrientation(static_cast<voip::OrientationMode>(3));
  mgr_->SetSendSize(320, 240);
  // The mask size differs from the send size, so the expected 320 by 240 proves that a start
  // without mask mode picks the send size.
  mgr_->SetCaptureSize(1280, 720);
  ASSERT_TRUE(mgr_->SelectDevice("cam-front"));
  // The setters have already passed the flags and the rotation to the mock. Expectations placed
  // here therefore count only the calls that the start makes, in its order.
  InSequence order;
  EXPECT_CALL(capture_, SetOutputSize(320u, 240u));
  EXPECT_CALL(capture_, StartCapture(_, _, _, _)).WillOnce(Return(0));
  EXPECT_CALL(capture_, SetCodecOption(9));
  EXPECT_CALL(capture_, SetDeviceFlags(1u, 2u, 3));
  EXPECT_CALL(capture_, SetRotation(180));
  EXPECT_TRUE(mgr_->StartCamera(false));
}

TEST_F(CameraMgrImplTest, SelectingTheSameDeviceWhileCapturingChangesNothing) {
  ASSERT_TRUE(mgr_->SelectDevice("cam-front"));
  ASSERT_TRUE(mgr_->StartCamera(false));
  // These limits are set after the first start, so they cover only the repeated selection and the
  // refused empty id.
  EXPECT_CALL(capture_, StopCapture()).Times(0);
  EXPECT_CALL(capture_, StartCapture(_, _, _, _)).Times(0);
  EXPECT_CALL(capture_, AllocateCaptureDevice(_)).Times(0);
  EXPECT_TRUE(mgr_->SelectDevice("cam-front"));
  EXPECT_FALSE(mgr_->SelectDevice("")) << "an empty id is refused";
  EXPECT_EQ("cam-front", mgr_->CurrentDeviceId());
}

TEST_F(CameraMgrImplTest, SwitchingWhileCapturing) {
  ASSERT_TRUE(mgr_->SelectDevice("cam-front"));
  ASSERT_TRUE(mgr_->StartCamera(false));

  // The switch must give up "cam-front" before it can take "cam-back", and it restarts capture by
  // itself because a start is still wanted.
  EXPECT_CALL(capture_, StopCapture());
  EXPECT_CALL(capture_, ReleaseCaptureDevice());
  EXPECT_CALL(capture_, AllocateCaptureDevice(StrEq("cam-back"))).WillOnce(Return(0));
  EXPECT_CALL(capture_, StartCapture(_, _, _, _)).WillOnce(Return(0));
  EXPECT_TRUE(mgr_->SelectDevice("cam-back"));
  testing::Mock::VerifyAndClearExpectations(&capture_);

  // The next one cannot be allocated: nothing stays open, the old id stays selected.
  EXPECT_CALL(capture_, AllocateCaptureDevice(StrEq("screen-1"))).WillOnce(Return(-1));
  EXPECT_FALSE(mgr_->SelectDevice("screen-1"));
  EXPECT_EQ("cam-back", mgr_->CurrentDeviceId());
  testing::Mock::VerifyAndClearExpectations(&capture_);
  // The failed switch had already released "cam-back", so stopping now must not release a device a
  // second time.
  EXPECT_CALL(capture_, ReleaseCaptureDevice()).Times(0);
  mgr_->StopCamera();
}

// Allocation succeeds and only the capture start fails, so the manager has to release the device
// it has just allocated.
TEST_F(CameraMgrImplTest, FailedStartClosesTheDevice) {
  ASSERT_TRUE(mgr_->SelectDevice("cam-front"));
  EXPECT_CALL(capture_, StartCapture(_, _, _, _)).WillOnce(Return(-1));
  EXPECT_CALL(capture_, ReleaseCaptureDevice());
  EXPECT_FALSE(mgr_->StartCamera(false));
  // An empty picture of size 0 by 0 is the answer to a refresh with no device open, which shows
  // that the failed start left none.
  EXPECT_CALL(observer_, OnCameraPicture(std::vector<uint8_t>{}, 0u, 0u));
  mgr_->Refresh(true);
}

// With a device open the flag goes to the capture path, and the observer gets no empty picture.
TEST_F(CameraMgrImplTest, RefreshHandsTheFlagToAnOpenDevice) {
  ASSERT_TRUE(mgr_->SelectDevice("cam-front"));
  ASSERT_TRUE(mgr_->StartCamera(true));
  EXPECT_CALL(capture_, SetCaptureFlag(false));
  EXPECT_CALL(observer_, OnCameraPicture(_, _, _)).Times(0);
  mgr_->Refresh(false);
}

TEST_F(CameraMgrImplTest, OrientationGivesDegreesOnceEach) {
  const struct {
    int mode;
    // Mode 7 has no case of its own and falls to 0 degrees, as mode 0 does.
    int degrees;
  } cases[] = {{1, 270}, {2, 90}, {3, 180}, {0, 0}, {7, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(c.degrees, CameraMgrImpl::RotationDegrees(static_cast<voip::OrientationMode>(c.mode)))
        << "mode " << c.mode;
  // The first call changes the rotation from 0 to 270; the second finds 270 already stored and
  // returns early.
  EXPECT_CALL(capture_, SetRotation(270)).Times(1);
  mgr_->SetOrientation(static_cast<voip::OrientationMode>(1));
  mgr_->SetOrientation(static_cast<voip::OrientationMode>(1));
}

// The start caches kind 0, first value 12 and location 2 for "cam-back", and the event handlers
// take their arguments from that entry.
TEST_F(CameraMgrImplTest, DeviceEventsCarryTheCachedKindAndLocation) {
  ASSERT_TRUE(mgr_->SelectDevice("cam-back"));
  ASSERT_TRUE(mgr_->StartCamera(false));
  {
    InSequence order;
    EXPECT_CALL(observer_, OnCameraCapability("cam-back", 12, 2));
    EXPECT_CALL(observer_, OnCameraStatus("cam-back", voip::kVideoCaptureCamera, 2, 0, 5));
    // Another device's properties still reach the engine, its status does not.
    EXPECT_CALL(observer_, OnCameraCapability("unseen", 0, 0));
  }
  EXPECT_CALL(observer_, OnCameraStatus("unseen", _, _, _, _)).Times(0);
  mgr_->OnCaptureDeviceStatus("cam-back", 0, 5);
  // Status 3 from an unselected device reports nothing. The status 0 that follows reports its
  // capability with zeros, because no start has queried that device.
  mgr_->OnCaptureDeviceStatus("unseen", 3, 0);
  mgr_->OnCaptureDeviceStatus("unseen", 0, 0);
  EXPECT_CALL(observer_, OnCameraDeviceValue("cam-back", 4));
  EXPECT_CALL(observer_, OnCameraDeviceValue("cam-front", _)).Times(0);
  EXPECT_CALL(observer_, OnCaptureValue(true, 0.25f, 0.5f));
  mgr_->OnCaptureDeviceValue("cam-back", 4);
  mgr_->OnCaptureDeviceValue("cam-front", 4);
  mgr_->OnCaptureValue("cam-back", true, 0.25f, 0.5f);
}

TEST_F(CameraMgrImplTest, KeptFramesAreHeldUprightAndNotPreviewed) {
  webrtc::VideoFrame frame;
  frame.width = 2;
  frame.height = 1;
  // A 2x1 I420 picture takes four bytes: two of luma and one for each chroma plane. Turned by 90
  // degrees it becomes 1x2, with the rotation reset to 0.
  const uint8_t pixels[] = {1, 2, 50, 60};
  frame.CopyBuffer(sizeof(pixels), pixels);
  EXPECT_CALL(observer_, OnPreviewFrame(_)).Times(1);
  mgr_->DeliverFrame(frame);
  frame.preview_only = true;
  frame.rotation = 90;
  mgr_->DeliverFrame(frame);
  const webrtc::VideoFrame kept = mgr_->KeptFrame();
  EXPECT_EQ(1u, kept.width);
  EXPECT_EQ(2u, kept.height);
  EXPECT_EQ(0, kept.rotation);
}

// The device events and frames come on the video engine's threads while "voip.w" selects devices
// and fills the device cache; the run fails under ThreadSanitizer when that state is not guarded.
TEST_F(CameraMgrImplTest, DeviceEventsAndFramesRaceWithStarts) {
  constexpr int kRounds = 200;
  // The fixture's defaults know only four ids and would fail the start of a "new-" id. Accepting
  // any id lets each round get as far as writing a new cache entry.
  ON_CALL(capture_, GetDeviceKind(_, _)).WillByDefault(DoAll(SetArgPointee<1>(0), Return(true)));
  ON_CALL(capture_, GetDeviceValues(_, _, _)).WillByDefault(Return(0));
  std::thread engine_thread([this] {
    webrtc::VideoFrame frame;
    frame.width = 2;
    frame.height = 2;
    const std::vector<uint8_t> pixels(webrtc::I420BufferSize(2, 2), 7);
    frame.CopyBuffer(static_cast<uint32_t>(pixels.size()), pixels.data());
    // Marks the frame to be kept, so each delivery writes the shared frame that the other thread
    // reads through KeptFrame.
    frame.preview_only = true;
    for (int i = 0; i < kRounds; ++i) {
      mgr_->OnCaptureDeviceStatus(kKnownDevices[i % 4].id, 1, i);
      mgr_->OnCaptureDeviceValue(mgr_->CurrentDeviceId(), i);
      mgr_->DeliverFrame(frame);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    mgr_->StopCamera();
    // A new id in each round forces a write of the selected id and a cache insertion, both while
    // the other thread may be reading them.
    mgr_->SelectDevice(std::string("new-") + std::to_string(i));
    mgr_->StartCamera(i % 2 == 0);
    mgr_->KeptFrame();
  }
  // The thread uses the manager, so it has to end before TearDown destroys it.
  engine_thread.join();
}

} // namespace
} // namespace voip2
