// The video engine's capture facade: the capture devices (cameras, virtual cameras and screens
// counted as one sequence in that order), the running capture, its mask renderer and the
// callbacks that receive its frames and device events. Taken with GetInterface (one more
// reference), given back with Release; called from "voip.w", its callbacks come on the video
// engine's threads.
#ifndef VIDEO_ENGINE_VIE_CAPTURE_H_
#define VIDEO_ENGINE_VIE_CAPTURE_H_

#include <cstdint>
#include <string>

#include "video/coding/video_frame.h"
#include "video/coding/vie_frame_callback.h"

namespace webrtc {

class VideoEngine;

class ViECaptureDeviceObserver {
public:
  virtual void OnCaptureDeviceStatus(const std::string &device_id, int status, int extra) = 0;
  virtual void OnCaptureDeviceValue(const std::string &device_id, int value) = 0;
  // The capture path's focus point: shown or not, and where (0..1 of the picture).
  virtual void OnCaptureValue(const std::string &device_id, bool flag, float x, float y) = 0;

protected:
  virtual ~ViECaptureDeviceObserver() = default;
};

// Every captured frame for recording, on the capture thread.
class ViERecordingCallback {
public:
  virtual void OnRecordingFrame(const VideoFrame &frame) = 0;

protected:
  virtual ~ViERecordingCallback() = default;
};

class ViECapture {
public:
  static constexpr int kDeviceTextSize = 512;

  static ViECapture *GetInterface(VideoEngine *engine);

  virtual int Release() = 0;
  virtual int RegisterObserver(ViECaptureDeviceObserver *observer) = 0;
  virtual int DeregisterObserver() = 0;
  virtual int RegisterFrameCallback(ViEFrameCallback *callback) = 0;
  virtual int DeregisterFrameCallback() = 0;
  virtual int SetRecordingCallback(ViERecordingCallback *callback) = 0;

  virtual int NumberOfCaptureDevices() = 0;
  // -1 past the end.
  virtual int GetCaptureDevice(int index, char name[kDeviceTextSize],
                               char device_id[kDeviceTextSize]) = 0;
  // Whether one of the three device lists holds the id, and that list's number.
  virtual bool GetDeviceKind(const char *device_id, int *kind) = 0;
  virtual int GetDeviceValues(const char *device_id, int *first_value, int *location) = 0;

  // A failed allocation is also reported to the device observer with status 3.
  virtual int AllocateCaptureDevice(const char *device_id) = 0;
  virtual int ReleaseCaptureDevice() = 0;
  virtual int StartCapture(uint32_t width, uint32_t height, uint32_t frame_rate,
                           uint32_t pixel_limit) = 0;
  virtual int StopCapture() = 0;
  virtual int SetOutputSize(uint32_t width, uint32_t height) = 0;
  virtual int SetRotation(int degrees) = 0;
  virtual int SetDeviceFlags(uint32_t flash, uint32_t torch, uint8_t option) = 0;
  virtual int SetCodecOption(uint8_t option) = 0;
  virtual int SetCaptureMode(int mode) = 0;
  virtual int SetCaptureFlag(bool on) = 0;

  // The mask renderer: pointer input, a mask to load (an empty path unloads it), its texts.
  virtual int SetPointerPosition(double x, double y) = 0;
  virtual int PointerEvent(int kind, double x, double y) = 0;
  virtual int LoadMask(const char *path) = 0;
  virtual int SetMaskText(const char *text) = 0;
  virtual int SetMaskOption(bool on) = 0;
  // After every earlier capture request: where masks come from and the one shown.
  virtual void GetMaskPaths(std::string &model, std::string &asset, std::string &current,
                            bool &loaded) = 0;

protected:
  virtual ~ViECapture() = default;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_CAPTURE_H_
