// The Linux webrtc::Clock: the wall time read once, advanced by the process clock, so that its
// readings never step back when the system's time is set. Any thread.
#ifndef BASE_REAL_TIME_CLOCK_H_
#define BASE_REAL_TIME_CLOCK_H_

#include <cstdint>

#include "base/media_clock.h"

namespace webrtc {

class RealTimeClock : public Clock {
public:
  // Takes the system's wall time now as its reference.
  RealTimeClock();
  // A reference of our own, in microseconds since 1970 (for tests).
  explicit RealTimeClock(int64_t reference_unix_us);

  uint64_t CurrentNtp() override;
  int64_t CurrentNtpInMilliseconds() override;
  // The current time since 1970.
  void CurrentTime(uint32_t &seconds, uint32_t &microseconds);

private:
  int64_t CurrentUnixMicroseconds() const;

  const int64_t reference_unix_us_;
  // The process clock's reading (base/clock.h) at the reference.
  const int64_t reference_clock_ns_;
};

} // namespace webrtc

#endif // BASE_REAL_TIME_CLOCK_H_
