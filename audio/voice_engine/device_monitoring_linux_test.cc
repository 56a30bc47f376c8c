#include "audio/voice_engine/device_monitoring_linux.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "testing/temp_folder.h"

namespace webrtc {
namespace {

class CountingCallback : public DeviceMonitoringCallback {
public:
  void OnDeviceListChanged() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++list_changes_;
    changed_.notify_all();
  }
  void OnDeviceMonitorEvent(bool value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_ += value ? 1 : 0;
  }
  bool WaitForListChanges(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return list_changes_ >= count; });
  }
  int ListChanges() {
    std::lock_guard<std::mutex> lock(mutex_);
    return list_changes_;
  }
  int Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int list_changes_ = 0;
  int events_ = 0;
};

TEST(DeviceMonitoringTest, ReportsOnStartAndOnEveryDeviceChange) {
  talk_base::TempFolder folder;
  CountingCallback callback;
  DeviceMonitoringLinux monitor({folder.path(), folder.path() + "missing"});
  monitor.SetCallback(&callback);
  monitor.Start();
  ASSERT_TRUE(monitor.Running());
  ASSERT_TRUE(callback.WaitForListChanges(1)) << "one report as soon as monitoring starts";
  monitor.Start();
  EXPECT_EQ(1, callback.ListChanges()) << "a second start does nothing";

  ASSERT_TRUE(folder.WriteFile("pcmC1D0p", ""));
  ASSERT_TRUE(callback.WaitForListChanges(2)) << "a device node appeared";
  monitor.Stop();
  EXPECT_FALSE(monitor.Running());
  monitor.Stop();

  monitor.OnDeviceMonitorEvent(true);
  EXPECT_EQ(1, callback.Events()) << "platform events reach the callback";
  monitor.SetCallback(nullptr);
  monitor.OnDeviceListChanged();
  monitor.OnDeviceMonitorEvent(true);
  EXPECT_EQ(1, callback.Events()) << "without a callback reports are dropped";
}

TEST(DeviceMonitoringTest, NothingToWatchAndDestroyedWhileRunning) {
  DeviceMonitoringLinux nothing({"/no/such/folder"});
  nothing.Start();
  EXPECT_FALSE(nothing.Running());

  talk_base::TempFolder folder;
  CountingCallback callback;
  {
    DeviceMonitoringLinux monitor({folder.path()});
    monitor.SetCallback(&callback);
    monitor.Start();
    ASSERT_TRUE(callback.WaitForListChanges(1));
  } // the destructor stops the thread before the monitor is gone
  folder.WriteFile("video0", "");
  EXPECT_EQ(1, callback.ListChanges());

  std::unique_ptr<DeviceMonitoring> platform(DeviceMonitoring::Create());
  EXPECT_NE(nullptr, platform);
}

} // namespace
} // namespace webrtc
