#include "base/cpu_linux.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace webrtc {
namespace {

// A stand-in for /proc/stat that the test rewrites between readings.
class StatFile {
public:
  StatFile() {
    char name[] = "/tmp/cpu_linux_test_XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    close(fd);
    path_ = name;
  }
  ~StatFile() { unlink(path_.c_str()); }
  // Cumulative ticks: user nice system idle iowait irq softirq steal.
  void Write(const std::string &cpu_line) {
    std::ofstream(path_) << cpu_line << "\ncpu0 1 2 3 4\nintr 5\n";
  }
  const std::string &path() const { return path_; }

private:
  std::string path_;
};

TEST(CpuLinuxTest, FirstReadingIsTheRawLoadLaterOnesAreSmoothed) {
  StatFile stat;
  uint64_t busy = 100;
  uint64_t idle = 800;
  stat.Write("cpu  100 0 0 800 0 0 0 0");
  CpuLinux cpu(stat.path());
  // The next 100 ticks with `busy_ticks` of them busy.
  auto reading = [&](uint64_t busy_ticks) {
    busy += busy_ticks;
    idle += 100 - busy_ticks;
    stat.Write("cpu  " + std::to_string(busy) + " 0 0 " + std::to_string(idle) + " 0 0 0 0");
    return cpu.CpuUsage();
  };
  EXPECT_EQ(reading(75), 75) << "first reading";
  // Without a history of innovations the filter follows the first step fully...
  EXPECT_EQ(reading(0), 0);
  // ...after that step it distrusts a sudden change and takes a while to follow it.
  std::vector<int> readings;
  for (int i = 0; i < 30; ++i) {
    readings.push_back(reading(75));
  }
  EXPECT_LT(readings[0], 10);
  EXPECT_TRUE(std::is_sorted(readings.begin(), readings.end()));
  EXPECT_GE(readings.back(), 74);
}

TEST(CpuLinuxTest, IoWaitCountsAsIdleAndStealAsBusy) {
  StatFile stat;
  stat.Write("cpu  0 0 0 0 0 0 0 0");
  CpuLinux cpu(stat.path());
  // 10 user + 10 irq + 10 softirq + 10 steal busy; 30 idle + 30 iowait.
  stat.Write("cpu  10 0 0 30 30 10 10 10 0 0");
  EXPECT_EQ(cpu.CpuUsage(), 40);
}

TEST(CpuLinuxTest, UnreadableOrMalformedStatisticsReadAsNoLoad) {
  const char *lines[] = {"", "intr 1 2 3", "cpu  1 2", "cpu0 1 2 3 4"};
  for (const char *line : lines) {
    StatFile stat;
    stat.Write(line);
    CpuLinux cpu(stat.path());
    EXPECT_EQ(cpu.CpuUsage(), 0) << "\"" << line << "\"";
  }
  CpuLinux missing("/nonexistent/stat");
  EXPECT_EQ(missing.CpuUsage(), 0);
}

TEST(CpuLinuxTest, PerProcessAndPerCoreFormsAreNotMeasured) {
  std::unique_ptr<CpuWrapper> cpu(CpuWrapper::CreateCpu());
  ASSERT_NE(cpu, nullptr);
  uint32_t cores = 0;
  uint32_t *usage = nullptr;
  EXPECT_EQ(cpu->CpuUsage(static_cast<uint32_t>(getpid())), -1);
  EXPECT_EQ(cpu->CpuUsage("telvo", 5), -1);
  EXPECT_EQ(cpu->CpuUsageMultiCore(cores, usage), -1);
  const int total = cpu->CpuUsage();
  EXPECT_GE(total, 0);
  EXPECT_LE(total, 100);
}

} // namespace
} // namespace webrtc
