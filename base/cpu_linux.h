// The Linux meter behind webrtc::CpuWrapper: total load from the "cpu" line of /proc/stat,
// taken between two calls and smoothed. Used by one thread at a time.
#ifndef BASE_CPU_LINUX_H_
#define BASE_CPU_LINUX_H_

#include <cstdint>
#include <string>

#include "base/cpu_load_filter.h"
#include "base/cpu_wrapper.h"

namespace webrtc {

class CpuLinux : public CpuWrapper {
public:
  // stat_path: the kernel's statistics file; tests give a file of their own.
  explicit CpuLinux(std::string stat_path = "/proc/stat");

  int32_t CpuUsage(uint32_t process_id) override;
  int32_t CpuUsage(const char *process_name, uint32_t length) override;
  int32_t CpuUsage() override;
  int32_t CpuUsageMultiCore(uint32_t &num_cores, uint32_t *&core_usage) override;
  void Reset() override;
  void Stop() override;

private:
  struct Sample {
    uint64_t busy = 0;
    uint64_t total = 0;
  };
  // False when the file cannot be read or has no "cpu" line.
  bool ReadSample(Sample &sample) const;

  const std::string stat_path_;
  bool has_sample_ = false;
  Sample last_sample_;
  CpuLoadFilter filter_;
};

} // namespace webrtc

#endif // BASE_CPU_LINUX_H_
