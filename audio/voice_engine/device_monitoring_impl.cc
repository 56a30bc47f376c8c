#include "audio/voice_engine/device_monitoring_impl.h"

namespace webrtc {

DeviceMonitoringImpl::DeviceMonitoringImpl() : lock_(RWLockWrapper::CreateRWLock()) {}

DeviceMonitoringImpl::~DeviceMonitoringImpl() { SetCallback(nullptr); }

void DeviceMonitoringImpl::SetCallback(DeviceMonitoringCallback *callback) {
  WriteLockScoped lock(*lock_);
  callback_ = callback;
}

void DeviceMonitoringImpl::OnDeviceListChanged() {
  ReadLockScoped lock(*lock_);
  if (callback_ != nullptr)
    callback_->OnDeviceListChanged();
}

void DeviceMonitoringImpl::OnDeviceMonitorEvent(bool value) {
  ReadLockScoped lock(*lock_);
  if (callback_ != nullptr)
    callback_->OnDeviceMonitorEvent(value);
}

} // namespace webrtc
