// Counts units (bytes, packets) and gives their rate per second, measured over windows of at
// least one second. One thread.
#ifndef BASE_RATE_TRACKER_H_
#define BASE_RATE_TRACKER_H_

#include <cstdint>

namespace talk_base {

class RateTracker {
public:
  RateTracker() = default;
  virtual ~RateTracker() = default;

  void Update(uint64_t units);
  uint64_t total_units() const { return total_units_; }
  // Units per second over the time since the previous window ended, once that is a second or
  // more; until then the previous window's rate. The first call starts the first window: 0.
  uint64_t units_second();

protected:
  // Milliseconds, wrapping (talk_base::Time); tests give their own.
  virtual uint32_t Time() const;

private:
  static constexpr uint32_t kNoTime = 0xFFFFFFFF;

  uint64_t total_units_ = 0;
  uint64_t units_second_ = 0;
  uint32_t window_start_time_ = kNoTime;
  uint64_t window_start_total_ = 0;
};

} // namespace talk_base

#endif // BASE_RATE_TRACKER_H_
