// The platform device monitor hears every change of the sound layer's endpoint list, and the
// audio device module of each back-end shows the list as it is then.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "audio/voice_engine/device_monitoring.h"
#include "testing/virtual_device_fixture.h"
#include "gtest/gtest.h"

namespace webrtc {
namespace {

// Counts the monitor's list reports, from its thread.
class ListChangeCounter : public DeviceMonitoringCallback {
public:
  void OnDeviceListChanged() override {
    std::lock_guard<std::mutex> hold(lock_);
    ++changes_;
    changed_.notify_all();
  }
  void OnDeviceStateChanged(bool) override {}
  // Waits (bounded) until `count` reports arrived.
  bool WaitFor(int count) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(10), [&] { return changes_ >= count; });
  }
  int changes() {
    std::lock_guard<std::mutex> hold(lock_);
    return changes_;
  }

private:
  std::mutex lock_;
  std::condition_variable changed_;
  int changes_ = 0;
};

class SoundLayerMonitoringTest : public test::VirtualDeviceTest,
                                 public testing::WithParamInterface<int> {};

TEST_P(SoundLayerMonitoringTest, DevicesAddedAndRemovedAreReportedAndListed) {
  std::unique_ptr<DeviceMonitoring> monitor(DeviceMonitoring::Create());
  ListChangeCounter counter;
  monitor->RegisterObserver(&counter);
  ASSERT_TRUE(monitor->Start());
  ASSERT_TRUE(counter.WaitFor(1)) << "one report as monitoring starts";

  const int before = counter.changes();
  AddEndpoint("capture,id=plugged-mic,tone=300,rate=48000,channels=1,rate=48000,channels=2");
  EXPECT_TRUE(counter.WaitFor(before + 1)) << "a device was added";
  module_.reset(AudioDeviceModuleImpl::Create(0, nullptr, GetParam()));
  ASSERT_TRUE(module_);
  ASSERT_EQ(0, module_->Init());
  EXPECT_EQ(1, module_->RecordingDevices());
  char name[kAdmMaxDeviceNameSize], guid[kAdmMaxGuidSize];
  EXPECT_EQ(0, module_->RecordingDeviceName(0, name, guid));
  EXPECT_STREQ("plugged-mic", guid);

  const int added = counter.changes();
  sound_endpoints::EndpointRegistry::Instance().Remove("plugged-mic");
  EXPECT_TRUE(counter.WaitFor(added + 1)) << "a device was removed";
  EXPECT_EQ(0, module_->RecordingDevices());
  EXPECT_EQ(0, monitor->Stop());

  const int stopped = counter.changes();
  AddEndpoint("capture,id=late-mic,tone=300,rate=48000,channels=1");
  EXPECT_EQ(stopped, counter.changes()) << "a change after Stop goes nowhere";
}

INSTANTIATE_TEST_SUITE_P(BackEnds, SoundLayerMonitoringTest,
                         testing::Values(int(AudioDeviceModule::kWindowsCoreAudio),
                                         int(AudioDeviceModule::kWindowsWaveAudio)));

} // namespace
} // namespace webrtc
