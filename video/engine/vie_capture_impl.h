// The capture sub-interface of one video engine: its capture devices, the open one and the
// observer of device events. Called from the call engine's threads; device events come on the
// capture thread.
#ifndef VIDEO_ENGINE_VIE_CAPTURE_IMPL_H_
#define VIDEO_ENGINE_VIE_CAPTURE_IMPL_H_

#include <memory>

#include "base/critical_section_wrapper.h"
#include "video/coding/vie_frame_callback.h"
#include "video/engine/vie_capture.h"
#include "video/engine/vie_capturer.h"
#include "video/engine/vie_ref_count.h"
#include "video/engine/vie_shared_data.h"

namespace webrtc {

class ViECaptureImpl : public ViECapture, public ViECapturerObserver {
public:
  explicit ViECaptureImpl(ViESharedData &shared);
  ~ViECaptureImpl() override;

  ViERefCount &ref_count() { return ref_count_; }

  int Release() override;
  int RegisterObserver(ViECaptureDeviceObserver *observer) override;
  int DeregisterObserver() override;
  int RegisterFrameCallback(ViEFrameCallback *callback) override;
  int DeregisterFrameCallback() override;
  int SetRecordingCallback(ViERecordingCallback *callback) override;
  int NumberOfCaptureDevices() override;
  int GetCaptureDevice(int index, char name[kDeviceTextSize],
                       char device_id[kDeviceTextSize]) override;
  bool GetDeviceKind(const char *device_id, int *kind) override;
  int GetDeviceValues(const char *device_id, int *first_value, int *location) override;
  int AllocateCaptureDevice(const char *device_id) override;
  int ReleaseCaptureDevice() override;
  int StartCapture(uint32_t width, uint32_t height, uint32_t frame_rate,
                   uint32_t pixel_limit) override;
  int StopCapture() override;
  int SetOutputSize(uint32_t width, uint32_t height) override;
  int SetRotation(int degrees) override;
  int SetDeviceFlags(uint32_t first, uint32_t second, uint8_t flag) override;
  int SetCodecOption(uint8_t option) override;
  int SetCaptureMode(int mode) override;
  int SetCaptureFlag(bool on) override;
  int SetPointerPosition(double x, double y) override;
  int PointerEvent(int kind, double x, double y) override;
  int LoadMask(const char *path) override;
  int SetMaskText(const char *text) override;
  int SetMaskOption(bool on) override;
  void GetMaskPaths(std::string &model, std::string &asset, std::string &current,
                    bool &loaded) override;

  // Device events of the open capturer, passed to the registered observer.
  void OnCaptureState(const std::string &device_id, int state, uint32_t elapsed_ms) override;
  void OnCaptureNotice(const std::string &device_id, const char *text) override;
  void OnFocusPoint(const std::string &device_id, bool flag, float x, float y) override;

private:
  // The capture buffer's raw pictures, handed on to the recording callback.
  class RecordingRelay : public ViEFrameCallback {
  public:
    void DeliverFrame(const VideoFrame &frame) override { target->OnRecordingFrame(frame); }
    ViERecordingCallback *target = nullptr;
  };

  ViESharedData &shared_;
  RecordingRelay recording_relay_;
  ViERefCount ref_count_;
  std::unique_ptr<CriticalSectionWrapper> observer_lock_;
  ViECaptureDeviceObserver *observer_ = nullptr;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_CAPTURE_IMPL_H_
