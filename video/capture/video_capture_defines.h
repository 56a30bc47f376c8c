// The records a capture module and its users exchange: one capture format, the description of
// one raw picture a back-end hands in, the device kinds and states, and the observer that
// receives a module's pictures and reports. Plain values; the observer is called on the
// back-end's delivery thread.
#ifndef VIDEO_CAPTURE_VIDEO_CAPTURE_DEFINES_H_
#define VIDEO_CAPTURE_VIDEO_CAPTURE_DEFINES_H_

#include <cstdint>

#include "video/coding/video_frame.h"

namespace webrtc {

// The device's pixel format.
enum RawVideoType : int32_t {
  kRawI420 = 0,
  kRawYV12 = 1,
  kRawYUY2 = 2,
  kRawUYVY = 3,
  kRawIYUV = 4,
  kRawARGB = 5,
  kRawRGB24 = 6,
  kRawRGB565 = 7,
  kRawARGB4444 = 8,
  kRawARGB1555 = 9,
  kRawMJPEG = 10,
  kRawNV12 = 11,
  kRawNV21 = 12,
  kRawBGRA = 13,
  kRawUnknown = 99,
};

enum VideoCaptureDeviceType : int32_t {
  kCaptureDeviceCamera = 0,
  kCaptureDeviceDesktop = 2,
};

enum VideoCaptureState : int32_t {
  kCaptureFirstFrame = 0,
  kCaptureRunning = 1,
  kCaptureStopped = 2,
  kCaptureFailed = 3,
};

enum VideoCaptureFlashFlag : int32_t { kFlashOff = 0, kFlashOn = 1 };
enum VideoCaptureTorchFlag : int32_t { kTorchOff = 0, kTorchOn = 1 };
enum VideoCaptureFocusAndExposureMode : int32_t { kFocusAuto = 0, kFocusContinuous = 1 };
typedef int32_t VideoCaptureFlashModes;
typedef int32_t VideoCaptureDeviceLocation;

class VideoCaptureCapability {
public:
  VideoCaptureCapability() = default;
  VideoCaptureCapability(int32_t width, int32_t height, int32_t max_fps, int32_t raw_type)
      : width(width), height(height), maxFPS(max_fps), rawType(raw_type) {}
  virtual ~VideoCaptureCapability() = default;
  VideoCaptureCapability(const VideoCaptureCapability &) = default;
  VideoCaptureCapability &operator=(const VideoCaptureCapability &) = default;
  // Copies the fields this record's type knows of; the base copies only the base fields.
  virtual void CopyFrom(const VideoCaptureCapability &other);

  int32_t width = 0;
  int32_t height = 0;
  int32_t maxFPS = 0;
  int32_t rawType = kRawUnknown;
  int32_t codecType = 0;
  // Carried along by every copy, never interpreted here.
  uint8_t reserved[16] = {};
};

// A DirectShow stream capability: which one of the device's list it came from, and whether the
// device takes a frame rate.
class VideoCaptureCapabilityWindows : public VideoCaptureCapability {
public:
  using VideoCaptureCapability::VideoCaptureCapability;
  void CopyFrom(const VideoCaptureCapability &other) override;

  uint32_t capabilityIndex = 0;
  bool supportsFrameRateControl = false;
};

struct CaptureFrameDescription {
  int32_t width = 0;
  int32_t height = 0;
  int32_t rawType = kRawUnknown;
  uint16_t rotation = 0;
  // 1 when `data` is a pixel buffer.
  int32_t bufferKind = 0;
  const uint8_t *data = nullptr;
  // Chroma plane of NV12/NV21; null = right after the first plane.
  const uint8_t *secondPlane = nullptr;
  uint8_t reserved[8] = {};
  // Bytes per row of the first plane; 0 = derived from the width.
  int32_t stride = 0;
  // 0 = the first plane's.
  int32_t secondStride = 0;
  // A picture that lives outside memory; null for memory pictures.
  void *nativeHandle = nullptr;
};

class VideoCaptureModuleObserver {
public:
  virtual void OnCaptureState(VideoCaptureState state) = 0;
  // The frame is valid only during the call.
  virtual void OnIncomingCapturedFrame(VideoFrame &frame) = 0;
  virtual void OnCaptureNotice(const char *text) = 0;
  virtual void OnFocusPoint(bool flag, float x, float y) = 0;
  virtual void OnExposureReport(float a, float b, float c, bool flag) = 0;

protected:
  virtual ~VideoCaptureModuleObserver() = default;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_VIDEO_CAPTURE_DEFINES_H_
