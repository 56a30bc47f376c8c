// The platform-independent part of device monitoring: one observer, reports forwarded to it
// under a shared hold so that they may overlap while the observer is replaced only between
// reports. Platform code reports through the DeviceMonitoringCallback side.
#ifndef AUDIO_VOICE_ENGINE_DEVICE_MONITORING_IMPL_H_
#define AUDIO_VOICE_ENGINE_DEVICE_MONITORING_IMPL_H_

#include <memory>

#include "audio/voice_engine/device_monitoring.h"
#include "base/rw_lock_wrapper.h"

namespace webrtc {

class DeviceMonitoringImpl : public DeviceMonitoring, public DeviceMonitoringCallback {
public:
  DeviceMonitoringImpl();
  ~DeviceMonitoringImpl() override;

  void RegisterObserver(DeviceMonitoringCallback *observer) override;
  void DeRegisterObserver() override;
  // An observer must not replace itself from inside a report (it would wait for its own hold).
  void OnDeviceListChanged() override;
  void OnDeviceStateChanged(bool value) override;

private:
  DeviceMonitoringCallback *observer_ = nullptr;
  const std::unique_ptr<RWLockWrapper> lock_;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_DEVICE_MONITORING_IMPL_H_
