// A list of capture devices of one kind (cameras or screens): their names and unique ids, and
// the formats each offers. Called from the engine's threads; implementations lock their lists.
#ifndef VIDEO_CAPTURE_CAPTURE_DEVICE_INFO_H_
#define VIDEO_CAPTURE_CAPTURE_DEVICE_INFO_H_

#include <cstdint>

#include "platform/user32/user32.h"
#include "video/capture/video_capture_defines.h"

namespace webrtc {

class CaptureDeviceInfo {
public:
  virtual uint32_t DeviceCount() = 0;
  virtual int32_t GetDeviceName(uint32_t index, char *name, uint32_t name_size, char *unique_id,
                                uint32_t unique_id_size) = 0;
  virtual int32_t ShowSettingsDialog(const char *unique_id, const char *title, HWND parent,
                                     uint32_t x, uint32_t y) = 0;
  virtual bool GetFlashModes(const char *unique_id, VideoCaptureFlashModes *modes) = 0;
  virtual bool GetDeviceLocation(const char *unique_id, VideoCaptureDeviceLocation *location) = 0;
  virtual ~CaptureDeviceInfo() = default;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_CAPTURE_DEVICE_INFO_H_
