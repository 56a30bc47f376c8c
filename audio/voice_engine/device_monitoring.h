// The audio device monitor: watches the system's device lists and reports changes. Created,
// started, stopped and deleted on "voip.w"; its callback may come from any thread.
#ifndef AUDIO_VOICE_ENGINE_DEVICE_MONITORING_H_
#define AUDIO_VOICE_ENGINE_DEVICE_MONITORING_H_

namespace webrtc {

class DeviceMonitoringCallback {
public:
  virtual void OnDeviceListChanged() = 0;
  virtual void OnDeviceStateChanged(bool value) = 0;

protected:
  virtual ~DeviceMonitoringCallback() = default;
};

class DeviceMonitoring {
public:
  // A monitor of this platform's devices, or null.
  static DeviceMonitoring *Create();
  virtual ~DeviceMonitoring() = default;
  // Replaces the observer.
  virtual void RegisterObserver(DeviceMonitoringCallback *observer) = 0;
  // Reports are dropped from then on.
  virtual void DeRegisterObserver() = 0;
  // False when already running or when the monitor cannot start.
  virtual bool Start() = 0;
  // 0.
  virtual int Stop() = 0;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_DEVICE_MONITORING_H_
