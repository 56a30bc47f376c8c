#include "base/cpu_linux.h"

#include <fstream>
#include <sstream>
#include <utility>

namespace webrtc {

CpuWrapper *CpuWrapper::CreateCpu() { return new CpuLinux(); }

CpuLinux::CpuLinux(std::string stat_path) : stat_path_(std::move(stat_path)) {
  has_sample_ = ReadSample(last_sample_);
}

int32_t CpuLinux::CpuUsage(uint32_t) { return -1; }

int32_t CpuLinux::CpuUsage(const char *, uint32_t) { return -1; }

int32_t CpuLinux::CpuUsageMultiCore(uint32_t &, uint32_t *&) { return -1; }

void CpuLinux::Reset() {}

void CpuLinux::Stop() {}

int32_t CpuLinux::CpuUsage() {
  double load = 0.0;
  Sample sample;
  if (ReadSample(sample)) {
    if (has_sample_ && sample.total > last_sample_.total && sample.busy >= last_sample_.busy) {
      load = 100.0 * static_cast<double>(sample.busy - last_sample_.busy) /
             static_cast<double>(sample.total - last_sample_.total);
    }
    last_sample_ = sample;
    has_sample_ = true;
  }
  return filter_.Update(load);
}

bool CpuLinux::ReadSample(Sample &sample) const {
  std::ifstream file(stat_path_);
  std::string line;
  if (!std::getline(file, line) || line.rfind("cpu ", 0) != 0) {
    return false;
  }
  // user nice system idle iowait irq softirq steal; guest time is already part of user.
  std::istringstream fields(line.substr(4));
  uint64_t values[8] = {};
  int count = 0;
  while (count < 8 && fields >> values[count]) {
    ++count;
  }
  if (count < 4) {
    return false;
  }
  const uint64_t idle = values[3] + values[4];
  sample.total = 0;
  for (uint64_t value : values) {
    sample.total += value;
  }
  sample.busy = sample.total - idle;
  return true;
}

} // namespace webrtc
