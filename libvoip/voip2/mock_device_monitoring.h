// A GMock double of the audio device monitoring. For the engine's tests.
#ifndef LIBVOIP_VOIP2_MOCK_DEVICE_MONITORING_H_
#define LIBVOIP_VOIP2_MOCK_DEVICE_MONITORING_H_

#include <gmock/gmock.h>

#include "audio/voice_engine/device_monitoring.h"

namespace voip2 {

class MockDeviceMonitoring : public webrtc::DeviceMonitoring {
public:
  MOCK_METHOD(void, RegisterObserver, (webrtc::DeviceMonitoringCallback *), (override));
  MOCK_METHOD(void, DeRegisterObserver, (), (override));
  MOCK_METHOD(bool, Start, (), (override));
  MOCK_METHOD(int, Stop, (), (override));
  MOCK_METHOD(void, Die, ());
  ~MockDeviceMonitoring() override { Die(); }
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_MOCK_DEVICE_MONITORING_H_
