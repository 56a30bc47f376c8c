#include "video/engine/vie_capturer.h"

#include <cmath>
#include <map>
#include <mutex>

#include "base/thread_call.h"
#include "base/time_utils.h"
#include "video/capture/mf_platform.h"
#include "video/engine/video_capture_factory.h"

namespace webrtc {
namespace {

// Cameras that stayed silent under Media Foundation; read and written by the capture thread of
// every live engine.
std::mutex fallback_lock;
std::map<std::string, bool> &FallbackDevices() {
  static std::map<std::string, bool> devices;
  return devices;
}

bool MustUseDirectShow(const std::string &unique_id) {
  std::lock_guard<std::mutex> guard(fallback_lock);
  auto found = FallbackDevices().find(unique_id);
  return found != FallbackDevices().end() && found->second;
}

} // namespace

ViECapturer::ViECapturer(ViECapturerObserver *observer, talk_base::Thread *thread,
                         ViECapturerFrameCallback *frame_callback)
    : thread_(thread), owner_("ViECapturer", thread), observer_(observer),
      state_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      frame_callback_(frame_callback) {}

ViECapturer::~ViECapturer() = default;

bool ViECapturer::IsFallbackDevice(const std::string &unique_id) {
  return MustUseDirectShow(unique_id);
}

void ViECapturer::OpenDevice(const std::string &unique_id, int kind) {
  talk_base::PostCall(thread_, this, kOpenDevice, [this, unique_id, kind] {
    device_id_ = unique_id;
    device_kind_ = kind;
    DoOpenDevice();
  });
}

void ViECapturer::Close() {
  {
    CriticalSectionScoped guard(state_lock_.get());
    delivering_ = false;
  }
  talk_base::SendCall(thread_, this, kClose, [this] {
    DoStopModule();
    module_.reset();
    delete this;
  });
}

void ViECapturer::StartCapture(int32_t width, int32_t height, int32_t fps) {
  talk_base::PostCall(thread_, this, kStartCapture,
                      [this, width, height, fps] { DoStartCapture(width, height, fps); });
}

void ViECapturer::StopCapture() {
  {
    CriticalSectionScoped guard(state_lock_.get());
    if (delivering_) {
      if (module_running_)
        observer_->OnCaptureState(device_id_, kCaptureStopped, 0);
      observer_->OnFocusPoint(device_id_, false, 0, 0);
      delivering_ = false;
    }
  }
  talk_base::PostCall(thread_, this, kStopCapture, [this] { DoStopModule(); });
}

void ViECapturer::ForceNextFrame(bool force) {
  talk_base::PostCall(thread_, this, kForceNextFrame, [this, force] {
    if (capturing_)
      module_->ForceNextFrame(force);
  });
}

void ViECapturer::SetFocusPoint(float x, float y) {
  talk_base::PostCall(thread_, this, kSetFocusPoint, [this, x, y] {
    if (capturing_)
      module_->SetFocusPoint(module_is_screen_ ? x : 1 - x, y, false);
  });
}

void ViECapturer::SetCameraValue(float value) {
  talk_base::PostCall(thread_, this, kSetCameraValue, [this, value] {
    if (capturing_)
      module_->SetCameraValue(value);
  });
}

void ViECapturer::SetDeviceRotation(int degrees) {
  talk_base::PostCall(thread_, this, kSetDeviceRotation,
                      [this, degrees] { device_rotation_ = degrees; });
}

void ViECapturer::SetFlashAndTorch(int flash, int torch, bool light) {
  talk_base::PostCall(thread_, this, kSetFlashAndTorch, [this, flash, torch, light] {
    if (!module_)
      return;
    module_->SetFlash(static_cast<VideoCaptureFlashFlag>(flash));
    module_->SetTorch(static_cast<VideoCaptureTorchFlag>(torch));
    module_->SetLightFlag(light);
  });
}

void ViECapturer::SetFocusAndExposureMode(int mode) {
  talk_base::PostCall(thread_, this, kSetFocusAndExposureMode, [this, mode] {
    focus_mode_ = mode;
    if (module_)
      module_->SetFocusAndExposureMode(static_cast<VideoCaptureFocusAndExposureMode>(mode));
  });
}

void ViECapturer::Barrier() { talk_base::WaitForPosted(thread_, this, kBarrier); }

void ViECapturer::OnCaptureState(VideoCaptureState state) {
  talk_base::PostCall(thread_, this, kCaptureState, [this, state] {
    if (state == kCaptureRunning || state == kCaptureStopped)
      module_running_ = state == kCaptureRunning;
    ReportWhileDelivering(state, talk_base::Time() - start_ms_);
  });
}

void ViECapturer::OnIncomingCapturedFrame(VideoFrame &frame) {
  // Queued even on the capture thread: the report follows what that thread is doing.
  if (!first_frame_seen_.exchange(true))
    thread_->Post(this, kFirstFrame, talk_base::NewPostedCall([this] {
                    observer_->OnCaptureState(device_id_, kCaptureFirstFrame,
                                              talk_base::Time() - start_ms_);
                  }));
  frame.device_rotation = static_cast<uint16_t>(device_rotation_.load());
  CriticalSectionScoped guard(state_lock_.get());
  if (!delivering_)
    return;
  const bool first = !first_frame_delivered_;
  first_frame_delivered_ = true;
  frame_callback_->DeliverCapturedFrame(frame, first);
}

void ViECapturer::OnCaptureNotice(const char *text) {
  talk_base::PostCall(thread_, this, kCaptureNotice,
                      [this, notice = std::string(text != nullptr ? text : "")] {
                        CriticalSectionScoped guard(state_lock_.get());
                        if (delivering_)
                          observer_->OnCaptureNotice(device_id_, notice.c_str());
                      });
}

void ViECapturer::OnFocusPoint(bool flag, float x, float y) {
  talk_base::PostCall(thread_, this, kFocusPoint, [this, flag, x, y] {
    CriticalSectionScoped guard(state_lock_.get());
    if (delivering_)
      observer_->OnFocusPoint(device_id_, flag, module_is_screen_ ? x : 1 - x, y);
  });
}

void ViECapturer::OnExposureReport(float, float, float c, bool flag) {
  talk_base::PostCall(thread_, this, kExposureReport, [this, c, flag] {
    if (module_)
      DoExposureReport(c, flag);
  });
}

void ViECapturer::OnMessage(talk_base::Message *message) {
  owner_.Check(__func__);
  talk_base::RunCall(message);
}

void ViECapturer::PostWatchdog() {
  const uint32_t token = start_ms_;
  thread_->PostDelayed(kWatchdogMs, this, kWatchdog,
                       talk_base::NewPostedCall([this, token] { DoWatchdog(token); }));
}

void ViECapturer::DoOpenDevice() {
  module_.reset(VideoCaptureFactory::Create(this, device_id_.c_str(), device_kind_,
                                            MustUseDirectShow(device_id_)));
  if (!module_)
    observer_->OnCaptureState(device_id_, kCaptureFailed, 0);
}

void ViECapturer::DoStartCapture(int32_t width, int32_t height, int32_t fps) {
  if (!module_) {
    observer_->OnCaptureState(device_id_, kCaptureFailed, 0);
    return;
  }
  if (!capturing_) {
    requested_ = VideoCaptureCapability(width, height, fps, kRawUnknown);
    module_is_screen_ = module_->IsScreenCapture();
    first_frame_seen_ = false;
    {
      CriticalSectionScoped guard(state_lock_.get());
      first_frame_delivered_ = false;
    }
    capturing_ = module_->StartCapture(requested_) == 0;
    if (!capturing_) {
      observer_->OnCaptureState(device_id_, kCaptureFailed, 0);
      return;
    }
    CriticalSectionScoped guard(state_lock_.get());
    delivering_ = true;
  }
  start_ms_ = talk_base::Time();
  PostWatchdog();
}

void ViECapturer::DoStopModule() {
  if (capturing_ && module_)
    module_->StopCapture();
  capturing_ = false;
}

void ViECapturer::DoWatchdog(uint32_t token) {
  if (token != start_ms_ || !capturing_ || first_frame_seen_)
    return;
  if (module_running_) {
    PostWatchdog();
    return;
  }
  bool fall_back = false;
  if (device_kind_ == kCaptureDeviceCamera && IsWindows8OrLater()) {
    std::lock_guard<std::mutex> guard(fallback_lock);
    fall_back = FallbackDevices().emplace(device_id_, true).second;
  }
  if (fall_back) {
    DoStopModule();
    {
      CriticalSectionScoped guard(state_lock_.get());
      delivering_ = false;
    }
    module_.reset();
    DoOpenDevice();
    DoStartCapture(requested_.width, requested_.height, requested_.maxFPS);
    return;
  }
  {
    CriticalSectionScoped guard(state_lock_.get());
    delivering_ = true;
  }
  DoStopModule();
  observer_->OnCaptureState(device_id_, kCaptureFailed, talk_base::Time() - start_ms_);
}

void ViECapturer::DoExposureReport(float c, bool flag) {
  const float m = std::fabs(c);
  if (m <= 2 && !flag && m <= 0.3f) {
    if (adjusting_exposure_)
      module_->SetFocusPoint(0.5f, 0.5f, true);
    adjusting_exposure_ = false;
    return;
  }
  adjusting_exposure_ = true;
  float limits[4] = {};
  // Every capture module answers this query with false, so no exposure pair is ever computed.
  module_->GetExposureLimits(&limits[0], &limits[1], &limits[2], &limits[3]);
}

void ViECapturer::ReportWhileDelivering(int state, uint32_t elapsed_ms) {
  CriticalSectionScoped guard(state_lock_.get());
  if (delivering_)
    observer_->OnCaptureState(device_id_, state, elapsed_ms);
}

} // namespace webrtc
