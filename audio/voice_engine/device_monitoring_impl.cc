#include "audio/voice_engine/device_monitoring_impl.h"

namespace webrtc {

DeviceMonitoringImpl::DeviceMonitoringImpl() : lock_(RWLockWrapper::CreateRWLock()) {}

DeviceMonitoringImpl::~DeviceMonitoringImpl() { DeRegisterObserver(); }

void DeviceMonitoringImpl::RegisterObserver(DeviceMonitoringCallback *observer) {
  WriteLockScoped lock(*lock_);
  observer_ = observer;
}

void DeviceMonitoringImpl::DeRegisterObserver() { RegisterObserver(nullptr); }

void DeviceMonitoringImpl::OnDeviceListChanged() {
  ReadLockScoped lock(*lock_);
  if (observer_ != nullptr)
    observer_->OnDeviceListChanged();
}

void DeviceMonitoringImpl::OnDeviceStateChanged(bool value) {
  ReadLockScoped lock(*lock_);
  if (observer_ != nullptr)
    observer_->OnDeviceStateChanged(value);
}

} // namespace webrtc
