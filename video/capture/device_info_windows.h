// The camera list: the system's video input devices through the DirectShow device enumerator,
// each with its display name and unique id, the capture filter and pins of a device, and the
// formats of its capture pin. Listing runs under the shared lock of the base, format reading
// under its exclusive lock; any thread.
#ifndef VIDEO_CAPTURE_DEVICE_INFO_WINDOWS_H_
#define VIDEO_CAPTURE_DEVICE_INFO_WINDOWS_H_

#include <string>

#include "platform/directshow/dshow.h"
#include "video/capture/capture_device_info_impl.h"

namespace webrtc {

class DeviceInfoWindows : public CaptureDeviceInfoImpl {
public:
  // Two device names with rules of their own, empty (no rule) unless set: a device whose
  // lower-cased id contains `rate_lists_unread` has its frame-rate lists left unread, and one
  // whose name begins (ignoring case) with `hidden_adapter` is not listed.
  struct NameRules {
    std::string rate_lists_unread;
    std::string hidden_adapter;
  };
  static void SetNameRules(const NameRules &rules);

  explicit DeviceInfoWindows(int32_t id);
  ~DeviceInfoWindows() override;

  int32_t Init() override;
  uint32_t DeviceCount() override;
  int32_t GetDeviceName(uint32_t index, char *name, uint32_t name_size, char *unique_id,
                        uint32_t unique_id_size) override;
  int32_t ShowSettingsDialog(const char *unique_id, const char *title, HWND parent, uint32_t x,
                             uint32_t y) override;
  int32_t ReadDeviceCapabilities(const char *unique_id, CapabilityList *list) override;

  // The capture filter of the device, referenced for the caller; null when none matches.
  IBaseFilter *GetDeviceFilter(const char *unique_id);
  // Referenced pins, or null.
  static IPin *GetInputPin(IBaseFilter *filter);
  static IPin *GetOutputPin(IBaseFilter *filter, const GUID &category);

private:
  int32_t WalkDevices(uint32_t index, char *name, uint32_t name_size, char *unique_id,
                      uint32_t unique_id_size);

  ICreateDevEnum *enumerator_ = nullptr;
  bool com_initialised_ = false;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_DEVICE_INFO_WINDOWS_H_
