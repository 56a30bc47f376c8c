// The media layers' CPU-load meter. Usable from any one thread at a time.
#ifndef BASE_CPU_WRAPPER_H_
#define BASE_CPU_WRAPPER_H_

#include <cstdint>

namespace webrtc {

class CpuWrapper {
public:
  // A new meter owned by the caller; it takes its first sample now.
  static CpuWrapper *CreateCpu();

  virtual ~CpuWrapper() = default;
  // Per-process and per-core loads are not measured: -1.
  virtual int32_t CpuUsage(uint32_t process_id) = 0;
  virtual int32_t CpuUsage(const char *process_name, uint32_t length) = 0;
  // The smoothed total load of the machine since the previous call, in percent.
  virtual int32_t CpuUsage() = 0;
  virtual int32_t CpuUsageMultiCore(uint32_t &num_cores, uint32_t *&core_usage) = 0;
  virtual void Reset() = 0;
  virtual void Stop() = 0;
};

} // namespace webrtc

#endif // BASE_CPU_WRAPPER_H_
