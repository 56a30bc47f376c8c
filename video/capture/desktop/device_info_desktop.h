// The screen list as capture devices: one entry per display, with the display index as unique
// id and "Screen" and the index as name, built once at Init. Any thread.
#ifndef VIDEO_CAPTURE_DESKTOP_DEVICE_INFO_DESKTOP_H_
#define VIDEO_CAPTURE_DESKTOP_DEVICE_INFO_DESKTOP_H_

#include <string>
#include <vector>

#include "video/capture/capture_device_info_impl.h"

namespace webrtc {

// A unique id as a display index: leading white space and a sign are accepted, characters after
// the digits ignored; no number, or one outside 32 bits, gives 0. -1 is the whole desktop.
int32_t ParseDesktopDeviceId(const char *unique_id);

class DeviceInfoDesktop : public CaptureDeviceInfoImpl {
public:
  explicit DeviceInfoDesktop(int32_t id);

  int32_t Init() override;
  uint32_t DeviceCount() override;
  int32_t GetDeviceName(uint32_t index, char *name, uint32_t name_size, char *unique_id,
                        uint32_t unique_id_size) override;
  int32_t ShowSettingsDialog(const char *, const char *, HWND, uint32_t, uint32_t) override {
    return -1;
  }
  bool GetDeviceLocation(const char *unique_id, VideoCaptureDeviceLocation *location) override;
  int32_t ReadDeviceCapabilities(const char *unique_id, CapabilityList *list) override;

private:
  struct Entry {
    std::string unique_id;
    std::string name;
  };
  std::vector<Entry> entries_;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_DESKTOP_DEVICE_INFO_DESKTOP_H_
