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
  void OnDeviceStateChanged(bool value) override {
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
  monitor.RegisterObserver(&callback);
  ASSERT_TRUE(monitor.Start());
  ASSERT_TRUE(monitor.Running());
  ASSERT_TRUE(callback.WaitForListChanges(1)) << "one report as soon as monitoring starts";
  EXPECT_FALSE(monitor.Start()) << "already running";
  EXPECT_EQ(1, callback.ListChanges()) << "a second start does nothing";

  ASSERT_TRUE(folder.WriteFile("pcmC1D0p", ""));
  ASSERT_TRUE(callback.WaitForListChanges(2)) << "a device node appeared";
  EXPECT_EQ(0, monitor.Stop());
  EXPECT_FALSE(monitor.Running());
  EXPECT_EQ(0, monitor.Stop());
  ASSERT_TRUE(monitor.Start()) << "a new thread after a stop";
  ASSERT_TRUE(callback.WaitForListChanges(3));
  EXPECT_EQ(0, monitor.Stop());

  monitor.OnDeviceStateChanged(true);
  EXPECT_EQ(1, callback.Events()) << "platform events reach the observer";
  monitor.DeRegisterObserver();
  monitor.OnDeviceListChanged();
  monitor.OnDeviceStateChanged(true);
  EXPECT_EQ(1, callback.Events()) << "without an observer reports are dropped";
  EXPECT_EQ(3, callback.ListChanges());
}

TEST(DeviceMonitoringTest, NothingToWatchAndDestroyedWhileRunning) {
  DeviceMonitoringLinux nothing({"/no/such/folder"});
  EXPECT_FALSE(nothing.Start());
  EXPECT_FALSE(nothing.Running());

  talk_base::TempFolder folder;
  CountingCallback callback;
  {
    DeviceMonitoringLinux monitor({folder.path()});
    monitor.RegisterObserver(&callback);
    ASSERT_TRUE(monitor.Start());
    ASSERT_TRUE(callback.WaitForListChanges(1));
  } // the destructor stops the thread before the monitor is gone
  folder.WriteFile("video0", "");
  EXPECT_EQ(1, callback.ListChanges());

  std::unique_ptr<DeviceMonitoring> platform(DeviceMonitoring::Create());
  EXPECT_NE(nullptr, platform);
}

} // namespace
} // namespace webrtc
