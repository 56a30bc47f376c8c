#include "video/engine/vie_capture_impl.h"

#include <algorithm>
#include <cstdint>

namespace webrtc {

ViECaptureImpl::ViECaptureImpl(ViESharedData &shared)
    : shared_(shared), observer_lock_(CriticalSectionWrapper::CreateCriticalSection()) {}

ViECaptureImpl::~ViECaptureImpl() = default;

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

int ViECaptureImpl::SetRecordingCallback(ViERecordingCallback *) { return 0; }

int ViECaptureImpl::NumberOfCaptureDevices() {
  if (!shared_.initialised())
    return -1;
  return shared_.input_manager().NumberOfCaptureDevices();
}

int ViECaptureImpl::GetCaptureDevice(int, char *, char *) { return -1; }

bool ViECaptureImpl::GetDeviceKind(const char *, int *) { return false; }

int ViECaptureImpl::GetDeviceValues(const char *, int *, int *) { return -1; }

int ViECaptureImpl::AllocateCaptureDevice(const char *device_id) {
  CriticalSectionScoped guard(observer_lock_.get());
  if (observer_ != nullptr && device_id != nullptr)
    observer_->OnCaptureDeviceStatus(device_id, 3, 0);
  return -1;
}

int ViECaptureImpl::ReleaseCaptureDevice() { return 0; }

int ViECaptureImpl::StartCapture(uint32_t, uint32_t, uint32_t, uint32_t) { return -1; }

int ViECaptureImpl::StopCapture() { return 0; }

int ViECaptureImpl::SetOutputSize(uint32_t width, uint32_t height) {
  if (ViECaptureBuffer *buffer = shared_.input_manager().buffer())
    buffer->SetAspectRatio(static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX)),
                           static_cast<int32_t>(std::min<uint32_t>(height, INT32_MAX)));
  return 0;
}

int ViECaptureImpl::SetRotation(int) { return -1; }

int ViECaptureImpl::SetDeviceFlags(uint32_t, uint32_t, uint8_t) { return -1; }

int ViECaptureImpl::SetCodecOption(uint8_t) { return -1; }

int ViECaptureImpl::SetCaptureMode(int) { return -1; }

int ViECaptureImpl::SetCaptureFlag(bool) { return -1; }

int ViECaptureImpl::SetPointerPosition(double, double) { return -1; }

int ViECaptureImpl::PointerEvent(int, double, double) { return 0; }

int ViECaptureImpl::LoadMask(const char *path) {
  if (ViECaptureBuffer *buffer = shared_.input_manager().buffer())
    buffer->LoadMask(path != nullptr ? path : "");
  return 0;
}

int ViECaptureImpl::SetMaskText(const char *) { return 0; }

int ViECaptureImpl::SetMaskOption(bool) { return 0; }

} // namespace webrtc
