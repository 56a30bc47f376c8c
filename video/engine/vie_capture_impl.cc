#include "video/engine/vie_capture_impl.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace webrtc {
namespace {

// Ids of the call engine: null or 1024 bytes and longer are refused.
bool IdInRange(const char *device_id) {
  return device_id != nullptr && strnlen(device_id, 1024) < 1024;
}

} // namespace

ViECaptureImpl::ViECaptureImpl(ViESharedData &shared)
    : shared_(shared), observer_lock_(CriticalSectionWrapper::CreateCriticalSection()) {}

// The open capturer reports to this object: close it before this part of the engine goes.
ViECaptureImpl::~ViECaptureImpl() { shared_.input_manager().ReleaseCaptureDevice(); }

int ViECaptureImpl::Release() { return ReleaseInterface(ref_count_); }

int ViECaptureImpl::RegisterObserver(ViECaptureDeviceObserver *observer) {
  CriticalSectionScoped guard(observer_lock_.get());
  observer_ = observer;
  return 0;
}

int ViECaptureImpl::DeregisterObserver() { return RegisterObserver(nullptr); }

int ViECaptureImpl::RegisterFrameCallback(ViEFrameCallback *callback) {
  shared_.input_manager().SetPreviewCallback(callback);
  return 0;
}

int ViECaptureImpl::DeregisterFrameCallback() { return RegisterFrameCallback(nullptr); }

// The buffer's raw callback is taken away first, which waits for a delivery in progress, so the
// relay's target never changes under a delivery.
int ViECaptureImpl::SetRecordingCallback(ViERecordingCallback *callback) {
  ViEInputManager &input = shared_.input_manager();
  input.SetRawFrameCallback(nullptr);
  recording_relay_.target = callback;
  if (callback != nullptr)
    input.SetRawFrameCallback(&recording_relay_);
  return 0;
}

int ViECaptureImpl::NumberOfCaptureDevices() {
  if (!shared_.initialised())
    return -1;
  return shared_.input_manager().NumberOfCaptureDevices();
}

int ViECaptureImpl::GetCaptureDevice(int index, char name[kDeviceTextSize],
                                     char device_id[kDeviceTextSize]) {
  if (!shared_.initialised() || index < 0 || name == nullptr || device_id == nullptr)
    return -1;
  return shared_.input_manager().GetCaptureDevice(static_cast<uint32_t>(index), name,
                                                  kDeviceTextSize, device_id, kDeviceTextSize);
}

bool ViECaptureImpl::GetDeviceKind(const char *device_id, int *kind) {
  if (!shared_.initialised() || !IdInRange(device_id))
    return false;
  return shared_.input_manager().FindCaptureDevice(device_id, kind);
}

int ViECaptureImpl::GetDeviceValues(const char *device_id, int *first_value, int *location) {
  if (!shared_.initialised() || !IdInRange(device_id))
    return -1;
  return shared_.input_manager().GetCaptureDeviceKind(device_id, first_value, location);
}

int ViECaptureImpl::AllocateCaptureDevice(const char *device_id) {
  if (shared_.initialised() && IdInRange(device_id) &&
      shared_.input_manager().AllocateCaptureDevice(device_id, this) == 0)
    return 0;
  if (device_id != nullptr && IdInRange(device_id))
    OnCaptureState(device_id, kCaptureFailed, 0);
  return -1;
}

int ViECaptureImpl::ReleaseCaptureDevice() {
  shared_.input_manager().ReleaseCaptureDevice();
  return 0;
}

int ViECaptureImpl::StartCapture(uint32_t width, uint32_t height, uint32_t frame_rate,
                                 uint32_t pixel_limit) {
  if (width > INT32_MAX || height > INT32_MAX || frame_rate > INT32_MAX)
    return -1;
  return shared_.input_manager().StartCapture(static_cast<int32_t>(width),
                                              static_cast<int32_t>(height),
                                              static_cast<int32_t>(frame_rate), pixel_limit);
}

int ViECaptureImpl::StopCapture() {
  shared_.input_manager().StopCapture();
  return 0;
}

int ViECaptureImpl::SetOutputSize(uint32_t width, uint32_t height) {
  if (ViECaptureBuffer *buffer = shared_.input_manager().buffer())
    buffer->SetAspectRatio(static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX)),
                           static_cast<int32_t>(std::min<uint32_t>(height, INT32_MAX)));
  return 0;
}

int ViECaptureImpl::SetRotation(int degrees) {
  return shared_.input_manager().SetDeviceRotation(degrees);
}

int ViECaptureImpl::SetDeviceFlags(uint32_t flash, uint32_t torch, uint8_t flag) {
  return shared_.input_manager().SetFlashAndTorch(flash != 0, torch != 0, flag != 0);
}

int ViECaptureImpl::SetCodecOption(uint8_t) { return -1; }

int ViECaptureImpl::SetCaptureMode(int mode) {
  return shared_.input_manager().SetFocusAndExposureMode(mode);
}

int ViECaptureImpl::SetCaptureFlag(bool on) { return shared_.input_manager().ForceNextFrame(on); }

int ViECaptureImpl::SetPointerPosition(double x, double y) {
  return shared_.input_manager().SetFocusPoint(static_cast<float>(x), static_cast<float>(y));
}

int ViECaptureImpl::PointerEvent(int, double, double) { return 0; }

int ViECaptureImpl::LoadMask(const char *path) {
  if (ViECaptureBuffer *buffer = shared_.input_manager().buffer())
    buffer->LoadMask(path != nullptr ? path : "");
  return 0;
}

int ViECaptureImpl::SetMaskText(const char *) { return 0; }

int ViECaptureImpl::SetMaskOption(bool) { return 0; }

void ViECaptureImpl::GetMaskPaths(std::string &model, std::string &asset, std::string &current,
                                  bool &loaded) {
  ViECaptureBuffer *buffer = shared_.input_manager().buffer();
  if (buffer == nullptr)
    return;
  const ViECaptureBuffer::MaskPaths paths = buffer->GetMaskPaths();
  model = paths.model;
  asset = paths.asset;
  current = paths.current;
  loaded = paths.loaded;
}

void ViECaptureImpl::OnCaptureState(const std::string &device_id, int state, uint32_t elapsed_ms) {
  CriticalSectionScoped guard(observer_lock_.get());
  if (observer_ != nullptr)
    observer_->OnCaptureDeviceStatus(device_id, state,
                                     static_cast<int>(std::min<uint32_t>(elapsed_ms, INT32_MAX)));
}

void ViECaptureImpl::OnCaptureNotice(const std::string &, const char *) {}

void ViECaptureImpl::OnFocusPoint(const std::string &device_id, bool flag, float x, float y) {
  CriticalSectionScoped guard(observer_lock_.get());
  if (observer_ != nullptr)
    observer_->OnCaptureValue(device_id, flag, x, y);
}

} // namespace webrtc
