#include "video/capture/device_info_windows.h"

#include <cstring>

#include "video/capture/camera_capture_fixture.h"

namespace webrtc {
namespace {

class DeviceInfoWindowsTest : public CameraDevicesFixture {
protected:
  void TearDown() override {
    DeviceInfoWindows::SetNameRules({});
    CameraDevicesFixture::TearDown();
  }
  std::vector<std::pair<std::string, std::string>> Listed(DeviceInfoWindows &info) {
    std::vector<std::pair<std::string, std::string>> listed;
    for (uint32_t i = real_cameras_; i < info.DeviceCount(); ++i) {
      char name[512], id[512];
      EXPECT_EQ(0, info.GetDeviceName(i, name, sizeof(name), id, sizeof(id)));
      listed.emplace_back(name, id);
    }
    return listed;
  }
};

TEST_F(DeviceInfoWindowsTest, TheListShowsVisibleCamerasWithTheirPaths) {
  struct Case {
    const char *devices;
    DeviceInfoWindows::NameRules rules;
    std::vector<std::pair<std::string, std::string>> listed;
  } cases[] = {
      {"pattern,id=a,name=Front;pattern,id=b,name=USB Camera (VFW);pattern,id=c,name=Back",
       {},
       {{"Front", "virtual:a"}, {"Back", "virtual:c"}}},
      {"pattern,id=a,name=Vendor Virtual Adapter 1;pattern,id=b,name=Mine",
       {"", "vendor virtual adapter"},
       {{"Mine", "virtual:b"}}},
      {"pattern,id=a,name=Kamera \xc3\xa9", {}, {{"Kamera \xc3\xa9", "virtual:a"}}},
      {"", {}, {}},
  };
  for (const Case &c : cases) {
    UseDevices(c.devices);
    DeviceInfoWindows::SetNameRules(c.rules);
    DeviceInfoWindows info(0);
    ASSERT_EQ(0, info.Init());
    EXPECT_EQ(c.listed, Listed(info)) << c.devices;
    char name[512], id[512];
    EXPECT_EQ(-1, info.GetDeviceName(info.DeviceCount(), name, sizeof(name), id, sizeof(id)))
        << c.devices;
  }
}

TEST_F(DeviceInfoWindowsTest, ACameraWithoutPathIsKnownByItsName) {
  UseDevices("pattern,id=a,name=Nameless Cam,path=hidden");
  DeviceInfoWindows info(0);
  ASSERT_EQ(0, info.Init());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Nameless Cam", "Nameless Cam"}};
  EXPECT_EQ(expected, Listed(info));
  IBaseFilter *filter = info.GetDeviceFilter("Nameless Cam");
  ASSERT_NE(nullptr, filter);
  filter->Release();
  EXPECT_EQ(9, info.CapabilityCount("Nameless Cam"));
  // Without a name buffer the id copy is empty.
  char id[64] = "unchanged";
  EXPECT_EQ(0, info.GetDeviceName(real_cameras_, nullptr, 0, id, sizeof(id)));
  EXPECT_STREQ("", id);
}

TEST_F(DeviceInfoWindowsTest, ShortBuffersFailTheName) {
  UseDevices("pattern,id=a,name=Front");
  DeviceInfoWindows info(0);
  ASSERT_EQ(0, info.Init());
  char name[5], id[512];
  EXPECT_EQ(-1, info.GetDeviceName(real_cameras_, name, sizeof(name), id, sizeof(id)));
  char fits[6];
  EXPECT_EQ(0, info.GetDeviceName(real_cameras_, fits, sizeof(fits), id, sizeof(id)));
  char short_id[4];
  EXPECT_EQ(-1, info.GetDeviceName(real_cameras_, fits, sizeof(fits), short_id, sizeof(short_id)));
}

TEST_F(DeviceInfoWindowsTest, FiltersAreFoundByPathPrefixEvenWhenHidden) {
  UseDevices("pattern,id=cam1,name=A (VFW);pattern,id=cam10,name=B");
  DeviceInfoWindows info(0);
  ASSERT_EQ(0, info.Init());
  struct Case {
    std::string id;
    bool found;
  } cases[] = {
      {"virtual:cam1", true},
      {"virtual:cam10", true},
      {"virtual:", true},
      {"virtual:cam2", false},
      {"", false},
      {std::string(1025, 'v'), false},
  };
  for (const Case &c : cases) {
    IBaseFilter *filter = info.GetDeviceFilter(c.id.c_str());
    EXPECT_EQ(c.found, filter != nullptr) << c.id.substr(0, 20);
    if (filter != nullptr) {
      IPin *pin = DeviceInfoWindows::GetOutputPin(filter, PIN_CATEGORY_CAPTURE);
      EXPECT_NE(nullptr, pin);
      EXPECT_EQ(nullptr, DeviceInfoWindows::GetOutputPin(filter, PIN_CATEGORY_PREVIEW));
      EXPECT_EQ(nullptr, DeviceInfoWindows::GetInputPin(filter));
      if (pin != nullptr)
        pin->Release();
      filter->Release();
    }
  }
}

TEST_F(DeviceInfoWindowsTest, CapabilitiesComeFromTheCapturePin) {
  UseDevices("pattern,id=a;pattern,id=b,formats=nv12+mjpeg;y4m,id=c,file=/nonexistent.y4m");
  DeviceInfoWindows info(0);
  ASSERT_EQ(0, info.Init());
  // NV12 has no DirectShow raw type here and is left out.
  ASSERT_EQ(9, info.CapabilityCount("virtual:a"));
  struct Expected {
    int32_t width, height, fps, raw_type;
  } expected[] = {{320, 240, 30, kRawI420},  {640, 480, 30, kRawI420},  {1280, 720, 15, kRawI420},
                  {320, 240, 30, kRawYUY2},  {640, 480, 30, kRawYUY2},  {1280, 720, 15, kRawYUY2},
                  {320, 240, 30, kRawRGB24}, {640, 480, 30, kRawRGB24}, {1280, 720, 15, kRawRGB24}};
  for (uint32_t i = 0; i < 9; ++i) {
    VideoCaptureCapability capability;
    ASSERT_EQ(0, info.GetCapability("virtual:a", i, capability));
    EXPECT_EQ(expected[i].width, capability.width) << i;
    EXPECT_EQ(expected[i].height, capability.height) << i;
    EXPECT_EQ(expected[i].fps, capability.maxFPS) << i;
    EXPECT_EQ(expected[i].raw_type, capability.rawType) << i;
  }
  VideoCaptureCapabilityWindows chosen;
  EXPECT_EQ(1, info.ChooseCapability("virtual:a", VideoCaptureCapability(640, 480, 30, kRawRGB24),
                                     chosen, 0));
  EXPECT_EQ(1u, chosen.capabilityIndex);
  EXPECT_TRUE(chosen.supportsFrameRateControl);
  // Only MJPEG left: one capability of raw type 10.
  ASSERT_EQ(3, info.CapabilityCount("virtual:b"));
  VideoCaptureCapability mjpeg;
  ASSERT_EQ(0, info.GetCapability("virtual:b", 0, mjpeg));
  EXPECT_EQ(kRawMJPEG, mjpeg.rawType);
  EXPECT_EQ(0, info.CapabilityCount("virtual:c"));
  EXPECT_EQ(-1, info.CapabilityCount("virtual:none"));
}

TEST_F(DeviceInfoWindowsTest, RateListsCanBeLeftUnreadForOneName) {
  UseDevices("pattern,id=SlowCam");
  DeviceInfoWindows::SetNameRules({"slowcam", ""});
  DeviceInfoWindows info(0);
  ASSERT_EQ(0, info.Init());
  VideoCaptureCapabilityWindows chosen;
  ASSERT_EQ(0, info.ChooseCapability("virtual:SlowCam", VideoCaptureCapability(320, 240, 30, 0),
                                     chosen, 0));
  EXPECT_FALSE(chosen.supportsFrameRateControl);
  EXPECT_EQ(30, chosen.maxFPS);
}

TEST_F(DeviceInfoWindowsTest, NoSettingsDialogCanBeShown) {
  UseDevices("pattern,id=a");
  DeviceInfoWindows info(0);
  ASSERT_EQ(0, info.Init());
  EXPECT_EQ(-1, info.ShowSettingsDialog("virtual:a", "Settings", nullptr, 0, 0));
  EXPECT_EQ(-1, info.ShowSettingsDialog("virtual:none", "Settings", nullptr, 0, 0));
}

} // namespace
} // namespace webrtc
