// One open capture device: wraps its capture module, runs every control call on the capture
// thread, reports device states to the capture interface, watches that pictures arrive and
// reopens a silent Media Foundation camera through DirectShow once per process. Pictures come on
// the module's own thread and pass to the input manager under the state lock.
#ifndef VIDEO_ENGINE_VIE_CAPTURER_H_
#define VIDEO_ENGINE_VIE_CAPTURER_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/critical_section_wrapper.h"
#include "base/message_handler.h"
#include "base/thread.h"
#include "base/thread_checker.h"
#include "video/capture/video_capture_defines.h"
#include "video/capture/video_capture_impl.h"
#include "video/coding/video_frame.h"

namespace webrtc {

// Device events, on the capture thread (frames' first-picture report included).
class ViECapturerObserver {
public:
  virtual void OnCaptureState(const std::string &device_id, int state, uint32_t elapsed_ms) = 0;
  virtual void OnCaptureNotice(const std::string &device_id, const char *text) = 0;
  virtual void OnFocusPoint(const std::string &device_id, bool flag, float x, float y) = 0;

protected:
  virtual ~ViECapturerObserver() = default;
};

class ViECapturerFrameCallback {
public:
  virtual void DeliverCapturedFrame(VideoFrame &frame, bool first) = 0;
  virtual ~ViECapturerFrameCallback() = default;
};

class ViECapturer : public VideoCaptureModuleObserver, public talk_base::MessageHandler {
public:
  static constexpr int kWatchdogMs = 5000;

  enum Message : uint32_t {
    kBarrier = 0,
    kOpenDevice = 1,
    kClose = 2,
    kStartCapture = 3,
    kStopCapture = 4,
    kForceNextFrame = 5,
    kSetFocusPoint = 6,
    kSetCameraValue = 7,
    kSetDeviceRotation = 8,
    kWatchdog = 9,
    kCaptureState = 10,
    kCaptureNotice = 11,
    kFocusPoint = 12,
    kSetFlashAndTorch = 13,
    kSetFocusAndExposureMode = 14,
    kExposureReport = 15,
    kFirstFrame = 16,
  };

  ViECapturer(ViECapturerObserver *observer, talk_base::Thread *thread,
              ViECapturerFrameCallback *frame_callback);

  // Each control call and device event runs on the capture thread: at once when made there,
  // else posted.
  void OpenDevice(const std::string &unique_id, int kind);
  // Stops delivery and deletes the capturer on its thread; returns once it is gone.
  void Close();
  void StartCapture(int32_t width, int32_t height, int32_t fps);
  void StopCapture();
  void ForceNextFrame(bool force);
  void SetFocusPoint(float x, float y);
  void SetCameraValue(float value);
  void SetDeviceRotation(int degrees);
  void SetFlashAndTorch(int flash, int torch, bool light);
  void SetFocusAndExposureMode(int mode);
  // Returns once every earlier operation has run.
  void Barrier();

  // Whether the device was moved to DirectShow for the rest of the process.
  static bool IsFallbackDevice(const std::string &unique_id);

  void OnCaptureState(VideoCaptureState state) override;
  void OnIncomingCapturedFrame(VideoFrame &frame) override;
  void OnCaptureNotice(const char *text) override;
  void OnFocusPoint(bool flag, float x, float y) override;
  void OnExposureReport(float a, float b, float c, bool flag) override;

  void OnMessage(talk_base::Message *message) override;

private:
  ~ViECapturer() override;

  void PostWatchdog();
  void DoOpenDevice();
  void DoStartCapture(int32_t width, int32_t height, int32_t fps);
  void DoStopModule();
  void DoWatchdog(uint32_t token);
  void DoExposureReport(float c, bool flag);
  void ReportWhileDelivering(int state, uint32_t elapsed_ms);

  talk_base::Thread *const thread_;
  talk_base::ThreadChecker owner_;
  std::string device_id_;
  int device_kind_ = 0;
  std::unique_ptr<VideoCaptureImpl> module_;
  ViECapturerObserver *const observer_;
  bool capturing_ = false;
  bool module_running_ = false;
  bool module_is_screen_ = false;
  // Set on the module's thread, read by the watchdog.
  std::atomic<bool> first_frame_seen_{false};
  bool first_frame_delivered_ = false;
  VideoCaptureCapability requested_{0, 0, 0, kRawUnknown};
  std::unique_ptr<CriticalSectionWrapper> state_lock_;
  bool delivering_ = false;
  ViECapturerFrameCallback *const frame_callback_;
  uint32_t start_ms_ = 0;
  bool adjusting_exposure_ = false;
  int focus_mode_ = kFocusContinuous;
  // Written on the capture thread, read on the module's.
  std::atomic<int> device_rotation_{0};
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_CAPTURER_H_
