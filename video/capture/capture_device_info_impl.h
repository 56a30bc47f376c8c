// The shared part of every device list: the formats of the device last asked about, read from
// the device once and kept until another device is asked about, under a reader/writer lock, and
// the choice of the format that best fits a request. Any thread.
#ifndef VIDEO_CAPTURE_CAPTURE_DEVICE_INFO_IMPL_H_
#define VIDEO_CAPTURE_CAPTURE_DEVICE_INFO_IMPL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/rw_lock_wrapper.h"
#include "video/capture/capture_device_info.h"

namespace webrtc {

typedef std::vector<std::unique_ptr<VideoCaptureCapability>> CapabilityList;

class CaptureDeviceInfoImpl : public CaptureDeviceInfo {
public:
  // How ChooseCapability ranks the formats.
  enum ChoiceMode : uint32_t {
    kChooseByComparison = 0,
    kChooseByRequestedAspect = 1,
    kChooseByLargestAspect = 2,
  };

  explicit CaptureDeviceInfoImpl(int32_t id);
  ~CaptureDeviceInfoImpl() override;

  int32_t ShowSettingsDialog(const char *, const char *, HWND, uint32_t, uint32_t) override {
    return -1;
  }
  bool GetFlashModes(const char *unique_id, VideoCaptureFlashModes *modes) override;
  bool GetDeviceLocation(const char *unique_id, VideoCaptureDeviceLocation *location) override;

  virtual int32_t Init() = 0;
  // Appends the device's formats; negative on failure.
  virtual int32_t ReadDeviceCapabilities(const char *unique_id, CapabilityList *list) = 0;
  virtual int32_t CapabilityCount(const char *unique_id);
  virtual int32_t GetCapability(const char *unique_id, uint32_t index, VideoCaptureCapability &out);
  // Callers hold the lock exclusively.
  virtual int32_t RefreshCapabilities(const char *unique_id);

  // The index of the chosen format, copied into `resulting` through its own CopyFrom, or -1.
  int32_t ChooseCapability(const char *unique_id, const VideoCaptureCapability &requested,
                           VideoCaptureCapability &resulting, uint32_t mode);

protected:
  int32_t id() const { return id_; }
  RWLockWrapper &lock() { return *lock_; }

private:
  bool IsRememberedDevice(const char *unique_id) const;
  // False for a null id or a device whose formats cannot be read; else the held formats are
  // the device's (read anew unless they already were).
  bool HoldCapabilitiesOf(const char *unique_id);
  int32_t ChooseByComparison(const VideoCaptureCapability &requested) const;
  int32_t ChooseByScore(const VideoCaptureCapability &requested, uint32_t mode) const;

  const int32_t id_;
  std::unique_ptr<RWLockWrapper> lock_;
  CapabilityList capabilities_;
  std::string remembered_id_;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_CAPTURE_DEVICE_INFO_IMPL_H_
