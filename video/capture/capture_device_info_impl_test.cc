#include "video/capture/capture_device_info_impl.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace webrtc {
namespace {

class ScriptedDeviceInfo : public CaptureDeviceInfoImpl {
public:
  ScriptedDeviceInfo() : CaptureDeviceInfoImpl(0) {}
  uint32_t DeviceCount() override { return 1; }
  int32_t GetDeviceName(uint32_t, char *, uint32_t, char *, uint32_t) override { return -1; }
  int32_t Init() override { return 0; }
  int32_t ReadDeviceCapabilities(const char *id, CapabilityList *list) override {
    ++reads;
    last_read_id = id;
    for (size_t i = 0; i < capabilities.size(); ++i) {
      auto capability = std::make_unique<VideoCaptureCapabilityWindows>();
      capability->VideoCaptureCapability::CopyFrom(capabilities[i]);
      capability->capabilityIndex = static_cast<uint32_t>(i + 100);
      capability->supportsFrameRateControl = true;
      list->push_back(std::move(capability));
    }
    return fail ? -1 : 0;
  }
  std::vector<VideoCaptureCapability> capabilities;
  bool fail = false;
  int reads = 0;
  std::string last_read_id;
};

VideoCaptureCapability Cap(int32_t width, int32_t height, int32_t fps, int32_t raw_type) {
  return VideoCaptureCapability(width, height, fps, raw_type);
}

TEST(CaptureDeviceInfoImplTest, ChoosesAsEachModeRanks) {
  struct Case {
    const char *name;
    std::vector<VideoCaptureCapability> offered;
    VideoCaptureCapability requested;
    uint32_t mode;
    int32_t chosen;
  } cases[] = {
      {"mode 0 exact size",
       {Cap(1280, 720, 30, kRawI420), Cap(640, 480, 30, kRawI420)},
       Cap(640, 480, 30, kRawI420),
       0,
       1},
      {"mode 0 smallest height above",
       {Cap(1280, 720, 30, kRawI420), Cap(640, 480, 30, kRawI420)},
       Cap(800, 600, 30, kRawI420),
       0,
       0},
      {"mode 0 I420 after YUY2",
       {Cap(640, 480, 30, kRawYUY2), Cap(640, 480, 30, kRawI420)},
       Cap(640, 480, 30, kRawI420),
       0,
       1},
      {"mode 0 I420 kept",
       {Cap(640, 480, 30, kRawI420), Cap(640, 480, 30, kRawYUY2)},
       Cap(640, 480, 30, kRawI420),
       0,
       0},
      {"mode 0 MJPEG over RGB24",
       {Cap(640, 480, 30, kRawRGB24), Cap(640, 480, 30, kRawMJPEG)},
       Cap(640, 480, 30, kRawI420),
       0,
       1},
      {"mode 0 all too small picks the largest",
       {Cap(320, 240, 30, kRawI420), Cap(640, 480, 30, kRawI420)},
       Cap(1280, 720, 30, kRawI420),
       0,
       1},
      {"mode 0 rate below the request replaced by one meeting it",
       {Cap(640, 480, 15, kRawI420), Cap(640, 480, 30, kRawI420)},
       Cap(640, 480, 30, kRawI420),
       0,
       1},
      {"mode 0 empty list", {}, Cap(640, 480, 30, kRawI420), 0, -1},
      {"mode 1 size 0x0", {Cap(640, 480, 30, kRawI420)}, Cap(0, 0, 30, kRawI420), 1, -1},
      {"mode 2 size 0x0", {Cap(640, 480, 30, kRawI420)}, Cap(0, 0, 30, kRawI420), 2, -1},
      {"mode 1 never MJPEG",
       {Cap(640, 480, 30, kRawMJPEG), Cap(320, 240, 30, kRawYUY2)},
       Cap(640, 480, 30, kRawI420),
       1,
       1},
      {"mode 2 never MJPEG",
       {Cap(640, 480, 30, kRawMJPEG), Cap(320, 240, 30, kRawYUY2)},
       Cap(640, 480, 30, kRawI420),
       2,
       1},
      {"mode 1 requested aspect",
       {Cap(1280, 720, 30, kRawI420), Cap(960, 720, 30, kRawI420)},
       Cap(640, 480, 30, kRawI420),
       1,
       1},
      {"mode 2 aspect of the largest",
       {Cap(1280, 720, 30, kRawI420), Cap(960, 720, 30, kRawI420)},
       Cap(640, 480, 30, kRawI420),
       2,
       0},
      {"mode 1 skips unknown and zero height",
       {Cap(640, 480, 30, kRawUnknown), Cap(640, 0, 30, kRawI420), Cap(320, 240, 0, kRawNV12)},
       Cap(640, 480, 30, kRawI420),
       1,
       2},
      {"mode 1 earlier of equal scores",
       {Cap(640, 480, 30, kRawYUY2), Cap(640, 480, 30, kRawI420)},
       Cap(640, 480, 30, kRawI420),
       1,
       0},
      {"mode 1 half the rate costs less than twice",
       {Cap(640, 480, 60, kRawI420), Cap(640, 480, 15, kRawI420)},
       Cap(640, 480, 30, kRawI420),
       1,
       1},
      {"unknown mode", {Cap(640, 480, 30, kRawI420)}, Cap(640, 480, 30, kRawI420), 3, -1},
  };
  for (const Case &c : cases) {
    ScriptedDeviceInfo info;
    info.capabilities = c.offered;
    VideoCaptureCapabilityWindows resulting;
    EXPECT_EQ(c.chosen, info.ChooseCapability("cam", c.requested, resulting, c.mode)) << c.name;
    if (c.chosen >= 0) {
      EXPECT_EQ(c.offered[c.chosen].width, resulting.width) << c.name;
      EXPECT_EQ(c.offered[c.chosen].rawType, resulting.rawType) << c.name;
      EXPECT_EQ(static_cast<uint32_t>(c.chosen + 100), resulting.capabilityIndex) << c.name;
      EXPECT_TRUE(resulting.supportsFrameRateControl) << c.name;
    }
  }
}

TEST(CaptureDeviceInfoImplTest, ModeZeroMixesSizeOfOneAndTypeOfAnother) {
  // Same size and rate, best not I420: the index and raw type move, the rest stays.
  ScriptedDeviceInfo info;
  info.capabilities = {Cap(640, 480, 30, kRawRGB24), Cap(640, 480, 30, kRawYUY2),
                       Cap(640, 480, 30, kRawYV12)};
  VideoCaptureCapability resulting;
  EXPECT_EQ(2, info.ChooseCapability("cam", Cap(640, 480, 30, kRawI420), resulting, 0));
  EXPECT_EQ(kRawYV12, resulting.rawType);
}

TEST(CaptureDeviceInfoImplTest, TheListIsKeptPerDeviceIgnoringCase) {
  ScriptedDeviceInfo info;
  info.capabilities = {Cap(640, 480, 30, kRawI420), Cap(320, 240, 15, kRawYUY2)};
  EXPECT_EQ(2, info.CapabilityCount("Cam"));
  EXPECT_EQ(2, info.CapabilityCount("cAM"));
  VideoCaptureCapability out;
  EXPECT_EQ(0, info.GetCapability("CAM", 1, out));
  EXPECT_EQ(1, info.reads);
  EXPECT_EQ(320, out.width);
  EXPECT_EQ(15, out.maxFPS);
  EXPECT_EQ(-1, info.GetCapability("cam", 2, out));
  EXPECT_EQ(2, info.CapabilityCount("other"));
  EXPECT_EQ(2, info.reads);
  EXPECT_EQ("other", info.last_read_id);
  EXPECT_EQ(2, info.CapabilityCount("cam2"));
  EXPECT_EQ(3, info.reads);
  EXPECT_EQ(-1, info.CapabilityCount(nullptr));
  EXPECT_EQ(-1, info.GetCapability(nullptr, 0, out));
  EXPECT_EQ(-1, info.ChooseCapability(nullptr, out, out, 0));
}

TEST(CaptureDeviceInfoImplTest, AFailedReadIsNotRemembered) {
  ScriptedDeviceInfo info;
  info.fail = true;
  info.capabilities = {Cap(640, 480, 30, kRawI420)};
  EXPECT_EQ(-1, info.CapabilityCount("cam"));
  EXPECT_EQ(-1, info.CapabilityCount("cam"));
  EXPECT_EQ(2, info.reads);
  info.fail = false;
  EXPECT_EQ(1, info.CapabilityCount("cam"));
}

TEST(CaptureDeviceInfoImplTest, BaseAnswersForDialogFlashAndLocation) {
  ScriptedDeviceInfo info;
  EXPECT_EQ(-1, info.ShowSettingsDialog("cam", "title", nullptr, 0, 0));
  VideoCaptureFlashModes modes = 7;
  VideoCaptureDeviceLocation location = 7;
  EXPECT_TRUE(info.GetFlashModes("cam", &modes));
  EXPECT_TRUE(info.GetDeviceLocation("cam", &location));
  EXPECT_EQ(0, modes);
  EXPECT_EQ(0, location);
}

TEST(VideoCaptureCapabilityTest, CopiesKeepTheirOwnFields) {
  VideoCaptureCapabilityWindows windows(320, 240, 15, kRawYUY2);
  windows.capabilityIndex = 4;
  windows.supportsFrameRateControl = true;
  windows.reserved[15] = 9;
  VideoCaptureCapability base;
  base.CopyFrom(windows);
  EXPECT_EQ(320, base.width);
  EXPECT_EQ(9, base.reserved[15]);
  VideoCaptureCapabilityWindows target;
  target.CopyFrom(windows);
  EXPECT_EQ(4u, target.capabilityIndex);
  EXPECT_TRUE(target.supportsFrameRateControl);
  target.CopyFrom(base);
  EXPECT_EQ(4u, target.capabilityIndex);
}

} // namespace
} // namespace webrtc
