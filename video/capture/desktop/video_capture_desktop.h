// Screen capture as a capture module: the screen capturer of one display (or the whole desktop)
// runs on its own thread "v.cap.desktop" about 30 times a second and hands every picture to the
// module base as 32-bit ARGB. Control calls come from the capturer's thread.
#ifndef VIDEO_CAPTURE_DESKTOP_VIDEO_CAPTURE_DESKTOP_H_
#define VIDEO_CAPTURE_DESKTOP_VIDEO_CAPTURE_DESKTOP_H_

#include <atomic>
#include <memory>

#include "base/event_wrapper.h"
#include "base/thread_wrapper.h"
#include "video/capture/desktop/desktop_capturer.h"
#include "video/capture/video_capture_impl.h"

namespace webrtc {

class VideoCaptureDesktop : public VideoCaptureImpl, public DesktopCapturer::Callback {
public:
  static constexpr int kRoundMs = 33;

  VideoCaptureDesktop();
  ~VideoCaptureDesktop() override;

  bool IsScreenCapture() override { return true; }
  int32_t InitDevice(const char *device_unique_id) override;
  int32_t StartCapture(const VideoCaptureCapability &capability) override;
  int32_t StopCapture() override;
  int32_t ForceNextFrame(bool force) override;

  void OnCaptureResult(DesktopCapturer::Result result,
                       std::unique_ptr<DesktopFrame> frame) override;

  // One capture round without the wait, for measurements; not while the thread runs.
  void CaptureOnce();

private:
  static bool Run(void *object);
  bool RunRound();

  // Set by the capturer's thread, read on "v.cap.desktop".
  std::atomic<bool> capturing_{false};
  std::atomic<bool> force_frame_{false};
  VideoCaptureCapability started_capability_;
  std::unique_ptr<ThreadWrapper> thread_;
  std::unique_ptr<EventWrapper> wait_event_;
  std::unique_ptr<DesktopCapturer> chain_;
  bool once_started_ = false;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_DESKTOP_VIDEO_CAPTURE_DESKTOP_H_
