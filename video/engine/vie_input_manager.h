// Owns the device lists (cameras, then screens), the capture thread "v.capturer", the one open
// capture device and the capture buffer that every captured picture passes through. Created
// with the engine; called from the call engine's threads, pictures come on the device's thread.
#ifndef VIDEO_ENGINE_VIE_INPUT_MANAGER_H_
#define VIDEO_ENGINE_VIE_INPUT_MANAGER_H_

#include <cstdint>
#include <memory>

#include "base/critical_section_wrapper.h"
#include "base/thread.h"
#include "platform/user32/user32.h"
#include "video/capture/capture_device_info.h"
#include "video/engine/video_engine.h"
#include "video/engine/vie_capture_buffer.h"
#include "video/engine/vie_capturer.h"
#include "video/engine/vie_channel_parts.h"

namespace webrtc {

class ViEInputManager : public ViECapturerFrameCallback {
public:
  static constexpr int kDeviceKinds = 3;
  static constexpr uint32_t kLookupTextSize = 1024;
  static constexpr uint32_t kExactTextSize = 512;

  explicit ViEInputManager(const ViEEngineParts &parts);
  ~ViEInputManager() override;
  ViEInputManager(const ViEInputManager &) = delete;
  ViEInputManager &operator=(const ViEInputManager &) = delete;

  // Reads the device lists, starts the capture thread and makes the buffer; false when a list
  // or the thread fails.
  bool Init(ViEMaskObserver *mask_observer);
  int32_t NumberOfCaptureDevices();
  // Cameras first, then screens; -1 past the end or for a buffer too small.
  int32_t GetCaptureDevice(uint32_t index, char *name, uint32_t name_size, char *unique_id,
                           uint32_t unique_id_size);
  // The list holding a device whose id begins with `unique_id`; null when none does.
  CaptureDeviceInfo *FindDeviceList(const char *unique_id, int *kind = nullptr);
  int32_t GetCaptureDeviceKind(const char *unique_id, int *first, int *second);
  // The kind of the device whose id is exactly `unique_id`.
  bool FindCaptureDevice(const char *unique_id, int *kind);
  int32_t ShowCaptureSettingsDialog(const char *unique_id, const char *title, HWND parent,
                                    uint32_t x, uint32_t y);

  // -1 when a device is open or no list knows the id.
  int32_t AllocateCaptureDevice(const char *unique_id, ViECapturerObserver *observer);
  void ReleaseCaptureDevice();
  int32_t StartCapture(int32_t width, int32_t height, int32_t frame_rate, uint32_t fourth);
  void StopCapture();
  int32_t SetFlashAndTorch(int flash, int torch, bool light);
  int32_t SetFocusAndExposureMode(int mode);
  int32_t ForceNextFrame(bool force);
  int32_t SetFocusPoint(float x, float y);
  int32_t SetCameraValue(float value);
  int32_t SetDeviceRotation(int degrees);
  // Waits until the open device has handled every earlier request (none open: at once).
  void CaptureBarrier();

  talk_base::Thread *capture_thread() const { return capture_thread_.get(); }
  // Null before Init.
  ViECaptureBuffer *buffer() const { return buffer_.get(); }

  // Forwarded to the buffer; ignored before Init.
  void SetSendCallback(ViEFrameCallback *callback);
  void SetPreviewCallback(ViEFrameCallback *callback);
  void SetRawFrameCallback(ViEFrameCallback *callback);

  // Smooths the picture's time line; a picture repeating the last capture time is dropped.
  void DeliverCapturedFrame(VideoFrame &frame, bool first) override;

private:
  // The list holding the first device whose id, read into `text_size` bytes, matches the first
  // `compared` bytes of `unique_id`.
  CaptureDeviceInfo *ScanDeviceLists(const char *unique_id, uint32_t text_size, size_t compared,
                                     int *kind);

  std::unique_ptr<CriticalSectionWrapper> lock_;
  std::unique_ptr<CaptureDeviceInfo> device_lists_[kDeviceKinds];
  std::unique_ptr<talk_base::Thread> capture_thread_;
  ViECapturer *capturer_ = nullptr;
  std::unique_ptr<ViECaptureBuffer> buffer_;
  uint32_t start_value_ = 0;
  uint32_t last_delivery_ms_ = 0;
  uint32_t last_capture_ms_ = 0;
  uint32_t timeline_ms_ = 0;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_INPUT_MANAGER_H_
