#include "video/engine/vie_capturer.h"

#include <cmath>
#include <map>
#include <mutex>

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

struct ViECapturer::Args : talk_base::MessageData {
  std::string text;
  int32_t a = 0, b = 0, c = 0;
  float x = 0, y = 0, z = 0;
  bool flag = false;
};

ViECapturer::ViECapturer(ViECapturerObserver *observer, talk_base::Thread *thread,
                         ViECapturerFrameCallback *frame_callback)
    : thread_(thread), owner_("ViECapturer", thread), observer_(observer),
      state_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      frame_callback_(frame_callback) {}

ViECapturer::~ViECapturer() = default;

bool ViECapturer::IsFallbackDevice(const std::string &unique_id) {
  return MustUseDirectShow(unique_id);
}

void ViECapturer::Run(uint32_t id, Args *args) {
  if (OnThread()) {
    talk_base::Message message;
    message.phandler = this;
    message.message_id = id;
    message.pdata = args;
    OnMessage(&message);
  } else {
    thread_->Post(this, id, args);
  }
}

void ViECapturer::OpenDevice(const std::string &unique_id, int kind) {
  auto *args = new Args;
  args->text = unique_id;
  args->a = kind;
  Run(kOpenDevice, args);
}

void ViECapturer::Close() {
  {
    CriticalSectionScoped guard(state_lock_.get());
    delivering_ = false;
  }
  thread_->Send(this, kClose);
}

void ViECapturer::StartCapture(int32_t width, int32_t height, int32_t fps) {
  auto *args = new Args;
  args->a = width;
  args->b = height;
  args->c = fps;
  Run(kStartCapture, args);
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
  Run(kStopCapture, nullptr);
}

void ViECapturer::ForceNextFrame(bool force) {
  auto *args = new Args;
  args->flag = force;
  Run(kForceNextFrame, args);
}

void ViECapturer::SetFocusPoint(float x, float y) {
  auto *args = new Args;
  args->x = x;
  args->y = y;
  Run(kSetFocusPoint, args);
}

void ViECapturer::SetCameraValue(float value) {
  auto *args = new Args;
  args->x = value;
  Run(kSetCameraValue, args);
}

void ViECapturer::SetDeviceRotation(int degrees) {
  auto *args = new Args;
  args->a = degrees;
  Run(kSetDeviceRotation, args);
}

void ViECapturer::SetFlashAndTorch(int flash, int torch, bool light) {
  auto *args = new Args;
  args->a = flash;
  args->b = torch;
  args->flag = light;
  Run(kSetFlashAndTorch, args);
}

void ViECapturer::SetFocusAndExposureMode(int mode) {
  auto *args = new Args;
  args->a = mode;
  Run(kSetFocusAndExposureMode, args);
}

void ViECapturer::Barrier() { thread_->Send(this, kBarrier); }

void ViECapturer::OnCaptureState(VideoCaptureState state) {
  auto *args = new Args;
  args->a = state;
  Run(kCaptureState, args);
}

void ViECapturer::OnIncomingCapturedFrame(VideoFrame &frame) {
  if (!first_frame_seen_.exchange(true))
    thread_->Post(this, kFirstFrame);
  frame.device_rotation = static_cast<uint16_t>(device_rotation_.load());
  CriticalSectionScoped guard(state_lock_.get());
  if (!delivering_)
    return;
  const bool first = !first_frame_delivered_;
  first_frame_delivered_ = true;
  frame_callback_->DeliverCapturedFrame(frame, first);
}

void ViECapturer::OnCaptureNotice(const char *text) {
  auto *args = new Args;
  args->text = text != nullptr ? text : "";
  Run(kCaptureNotice, args);
}

void ViECapturer::OnFocusPoint(bool flag, float x, float y) {
  auto *args = new Args;
  args->flag = flag;
  args->x = x;
  args->y = y;
  Run(kFocusPoint, args);
}

void ViECapturer::OnExposureReport(float a, float b, float c, bool flag) {
  auto *args = new Args;
  args->x = a;
  args->y = b;
  args->z = c;
  args->flag = flag;
  Run(kExposureReport, args);
}

void ViECapturer::OnMessage(talk_base::Message *message) {
  owner_.Check(__func__);
  std::unique_ptr<Args> args(static_cast<Args *>(message->pdata));
  message->pdata = nullptr;
  const Args empty;
  const Args &in = args ? *args : empty;
  switch (message->message_id) {
  case kOpenDevice:
    device_id_ = in.text;
    device_kind_ = in.a;
    DoOpenDevice();
    break;
  case kClose:
    DoStopModule();
    module_.reset();
    delete this;
    return;
  case kStartCapture:
    DoStartCapture(in.a, in.b, in.c);
    break;
  case kStopCapture:
    DoStopModule();
    break;
  case kForceNextFrame:
    if (capturing_)
      module_->ForceNextFrame(in.flag);
    break;
  case kSetFocusPoint:
    if (capturing_)
      module_->SetFocusPoint(module_is_screen_ ? in.x : 1 - in.x, in.y, false);
    break;
  case kSetCameraValue:
    if (capturing_)
      module_->SetCameraValue(in.x);
    break;
  case kSetDeviceRotation:
    device_rotation_ = in.a;
    break;
  case kWatchdog:
    DoWatchdog(static_cast<uint32_t>(in.a));
    break;
  case kCaptureState:
    if (in.a == kCaptureRunning || in.a == kCaptureStopped)
      module_running_ = in.a == kCaptureRunning;
    ReportWhileDelivering(in.a, talk_base::Time() - start_ms_);
    break;
  case kCaptureNotice: {
    CriticalSectionScoped guard(state_lock_.get());
    if (delivering_)
      observer_->OnCaptureNotice(device_id_, in.text.c_str());
    break;
  }
  case kFocusPoint: {
    CriticalSectionScoped guard(state_lock_.get());
    if (delivering_)
      observer_->OnFocusPoint(device_id_, in.flag, module_is_screen_ ? in.x : 1 - in.x, in.y);
    break;
  }
  case kSetFlashAndTorch:
    if (module_) {
      module_->SetFlash(static_cast<VideoCaptureFlashFlag>(in.a));
      module_->SetTorch(static_cast<VideoCaptureTorchFlag>(in.b));
      module_->SetLightFlag(in.flag);
    }
    break;
  case kSetFocusAndExposureMode:
    focus_mode_ = in.a;
    if (module_)
      module_->SetFocusAndExposureMode(static_cast<VideoCaptureFocusAndExposureMode>(in.a));
    break;
  case kExposureReport:
    if (module_)
      DoExposureReport(in.z, in.flag);
    break;
  case kFirstFrame:
    observer_->OnCaptureState(device_id_, kCaptureFirstFrame, talk_base::Time() - start_ms_);
    break;
  default: // kBarrier, and ids this capturer does not know
    break;
  }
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
  auto *token = new Args;
  token->a = static_cast<int32_t>(start_ms_);
  thread_->PostDelayed(kWatchdogMs, this, kWatchdog, token);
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
    auto *again = new Args;
    again->a = static_cast<int32_t>(start_ms_);
    thread_->PostDelayed(kWatchdogMs, this, kWatchdog, again);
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
