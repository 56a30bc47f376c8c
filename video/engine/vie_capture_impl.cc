#include "video/engine/vie_capture_impl.h"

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

int ViECaptureImpl::RegisterFrameCallback(ViEFrameCallback *) { return 0; }

int ViECaptureImpl::DeregisterFrameCallback() { return 0; }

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

int ViECaptureImpl::SetOutputSize(uint32_t, uint32_t) { return 0; }

int ViECaptureImpl::SetRotation(int) { return -1; }

int ViECaptureImpl::SetDeviceFlags(uint32_t, uint32_t, uint8_t) { return -1; }

int ViECaptureImpl::SetCodecOption(uint8_t) { return -1; }

int ViECaptureImpl::SetCaptureMode(int) { return -1; }

int ViECaptureImpl::SetCaptureFlag(bool) { return -1; }

int ViECaptureImpl::SetPointerPosition(double, double) { return -1; }

int ViECaptureImpl::PointerEvent(int, double, double) { return 0; }

int ViECaptureImpl::LoadMask(const char *) { return 0; }

int ViECaptureImpl::SetMaskText(const char *) { return 0; }

int ViECaptureImpl::SetMaskOption(bool) { return 0; }

} // namespace webrtc
