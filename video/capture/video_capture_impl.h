// What every capture back-end shares: the device id, the observer, the requested and actual
// formats, the frame-rate limit, and the conversion of each incoming picture into one reused
// I420 frame handed to the observer on the thread that brought the picture. No lock: control
// calls come from the capturer's thread, pictures from one delivery thread at a time.
#ifndef VIDEO_CAPTURE_VIDEO_CAPTURE_IMPL_H_
#define VIDEO_CAPTURE_VIDEO_CAPTURE_IMPL_H_

#include <cstdint>
#include <string>

#include "base/thread_checker.h"
#include "video/capture/video_capture_module.h"
#include "video/coding/video_decimator.h"
#include "video/coding/video_frame.h"

namespace webrtc {

class VideoCaptureImpl : public VideoCaptureModule, public VideoCaptureExternal {
public:
  static constexpr size_t kMaxDeviceIdBytes = 1024;

  VideoCaptureImpl();
  ~VideoCaptureImpl() override = default;

  bool IsScreenCapture() override { return false; }
  int32_t SetCaptureFrameRate(uint32_t fps) override;
  int32_t SetFlash(VideoCaptureFlashFlag) override { return 0; }
  int32_t SetTorch(VideoCaptureTorchFlag) override { return 0; }
  int32_t SetFocusAndExposureMode(VideoCaptureFocusAndExposureMode) override { return 0; }
  int32_t SetFocusPoint(float, float, bool) override { return 0; }
  int32_t SetCameraValue(float) override { return 0; }
  int32_t SetLightFlag(bool) override { return 0; }
  bool GetExposureLimits(float *, float *, float *, float *) override { return false; }
  int32_t SetExposure(float, float) override { return 0; }
  int32_t ForceNextFrame(bool) override { return -1; }

  // -1 for a null id or one of kMaxDeviceIdBytes or more; else InitDevice's result.
  virtual int32_t Init(const char *device_unique_id, VideoCaptureModuleObserver *observer,
                       VideoCaptureDeviceType kind);
  virtual int32_t InitDevice(const char *device_unique_id) = 0;

  int32_t IncomingFrame(const CaptureFrameDescription &frame, uint32_t capture_time_ms) override;
  int32_t IncomingForcedFrame(const CaptureFrameDescription &frame,
                              uint32_t capture_time_ms) override;

  const std::string &device_unique_id() const { return device_unique_id_; }
  const VideoCaptureCapability &requested_capability() const { return requested_capability_; }
  const VideoCaptureCapability &capture_capability() const { return capture_capability_; }

protected:
  VideoCaptureModuleObserver *observer() const { return observer_; }

  VideoCaptureCapability requested_capability_;
  VideoCaptureCapability capture_capability_;
  // The capturer's thread, which makes every control call.
  talk_base::ThreadChecker control_thread_{"VideoCaptureImpl"};

private:
  int32_t DeliverPicture(const CaptureFrameDescription &picture, uint32_t capture_time_ms,
                         bool forced);

  std::string device_unique_id_;
  VideoCaptureModuleObserver *observer_ = nullptr;
  VideoCaptureDeviceType kind_ = kCaptureDeviceCamera;
  VPMVideoDecimator decimator_;
  uint32_t last_timestamp_ms_ = 0;
  bool first_picture_ = true;
  bool screen_ = false;
  VideoFrame output_frame_;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_VIDEO_CAPTURE_IMPL_H_
