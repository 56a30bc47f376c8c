// The interface the capturer drives on every capture back-end (camera or screen), and the one
// through which a back-end hands in its raw pictures. Control calls come from the capturer's
// thread; pictures come on the back-end's delivery thread.
#ifndef VIDEO_CAPTURE_VIDEO_CAPTURE_MODULE_H_
#define VIDEO_CAPTURE_VIDEO_CAPTURE_MODULE_H_

#include <cstdint>

#include "video/capture/video_capture_defines.h"

namespace webrtc {

class VideoCaptureModule {
public:
  virtual bool IsScreenCapture() = 0;
  // The frame interval in ms of the clamped rate.
  virtual int32_t SetCaptureFrameRate(uint32_t fps) = 0;
  // Camera-light, focus and exposure controls; desktop cameras have none.
  virtual int32_t SetFlash(VideoCaptureFlashFlag flag) = 0;
  virtual int32_t SetTorch(VideoCaptureTorchFlag flag) = 0;
  virtual int32_t SetFocusAndExposureMode(VideoCaptureFocusAndExposureMode mode) = 0;
  virtual int32_t SetFocusPoint(float x, float y, bool flag) = 0;
  virtual int32_t SetCameraValue(float value) = 0;
  virtual int32_t SetLightFlag(bool on) = 0;
  virtual bool GetExposureLimits(float *a, float *b, float *c, float *d) = 0;
  virtual int32_t SetExposure(float exposure, float gain) = 0;
  virtual int32_t StartCapture(const VideoCaptureCapability &capability) = 0;
  virtual int32_t StopCapture() = 0;
  virtual int32_t ForceNextFrame(bool force) = 0;
  virtual ~VideoCaptureModule() = default;
};

class VideoCaptureExternal {
public:
  // A capture time of 0 means now.
  virtual int32_t IncomingFrame(const CaptureFrameDescription &frame, uint32_t capture_time_ms) = 0;
  // Reaches the observer even when it repeats the last time or exceeds the rate limit.
  virtual int32_t IncomingForcedFrame(const CaptureFrameDescription &frame,
                                      uint32_t capture_time_ms) = 0;

protected:
  virtual ~VideoCaptureExternal() = default;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_VIDEO_CAPTURE_MODULE_H_
