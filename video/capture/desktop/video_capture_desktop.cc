#include "video/capture/desktop/video_capture_desktop.h"

#include "base/tick_time.h"
#include "video/capture/desktop/desktop_and_cursor_composer.h"
#include "video/capture/desktop/device_info_desktop.h"
#include "video/capture/desktop/mouse_cursor_monitor_win.h"
#include "video/capture/desktop/screen_capturer_win_gdi.h"

namespace webrtc {

VideoCaptureDesktop::VideoCaptureDesktop() : wait_event_(EventWrapper::Create()) {}

VideoCaptureDesktop::~VideoCaptureDesktop() {
  capturing_ = false;
  if (thread_)
    thread_->Stop();
  thread_.reset();
  wait_event_.reset();
  chain_.reset();
}

int32_t VideoCaptureDesktop::InitDevice(const char *device_unique_id) {
  const DesktopCaptureOptions options = DesktopCaptureOptions::CreateDefault();
  const int32_t index = ParseDesktopDeviceId(device_unique_id);
  std::unique_ptr<DesktopCapturer> screen = CreateRawScreenCapturer(options);
  // An index without a display leaves the capturer on the whole virtual desktop.
  screen->SelectSource(index);
  chain_ = std::make_unique<DesktopAndCursorComposer>(
      std::move(screen), CreateMouseCursorMonitorForScreen(options, index));
  thread_.reset(CreateNamedThreadWrapper(&VideoCaptureDesktop::Run, this, "v.cap.desktop"));
  return thread_ ? 0 : -1;
}

int32_t VideoCaptureDesktop::StartCapture(const VideoCaptureCapability &capability) {
  control_thread_.Check(__func__);
  const VideoCaptureCapability &requested = requested_capability_;
  if (capability.width != requested.width || capability.height != requested.height ||
      capability.maxFPS != requested.maxFPS || capability.rawType != requested.rawType ||
      capability.codecType != requested.codecType)
    requested_capability_ = capability;
  started_capability_ = capability;
  chain_->Start(this);
  capturing_ = true;
  unsigned int id = 0;
  if (!thread_ || !thread_->Start(id)) {
    capturing_ = false;
    return -1;
  }
  return 0;
}

int32_t VideoCaptureDesktop::StopCapture() {
  control_thread_.Check(__func__);
  capturing_ = false;
  if (thread_)
    thread_->Stop();
  return 0;
}

int32_t VideoCaptureDesktop::ForceNextFrame(bool) {
  force_frame_ = true;
  return 0;
}

bool VideoCaptureDesktop::Run(void *object) {
  return static_cast<VideoCaptureDesktop *>(object)->RunRound();
}

bool VideoCaptureDesktop::RunRound() {
  if (!capturing_)
    return false;
  const int64_t start = TickTime::MillisecondTimestamp();
  chain_->CaptureFrame();
  const int64_t spent = TickTime::MillisecondTimestamp() - start;
  if (kRoundMs - spent > 0)
    wait_event_->Wait(static_cast<uint32_t>(kRoundMs - spent));
  return true;
}

void VideoCaptureDesktop::CaptureOnce() {
  if (!once_started_)
    chain_->Start(this);
  once_started_ = true;
  chain_->CaptureFrame();
}

void VideoCaptureDesktop::OnCaptureResult(DesktopCapturer::Result result,
                                          std::unique_ptr<DesktopFrame> frame) {
  if (result != DesktopCapturer::Result::SUCCESS || !frame)
    return;
  CaptureFrameDescription picture;
  picture.width = frame->size().width();
  picture.height = frame->size().height();
  picture.rawType = kRawARGB;
  picture.bufferKind = 1;
  picture.data = frame->data();
  picture.stride = frame->stride();
  if (force_frame_.exchange(false))
    IncomingForcedFrame(picture, 0);
  else
    IncomingFrame(picture, 0);
}

} // namespace webrtc
