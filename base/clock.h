// The process clock: the one monotonic time source that talk_base::Time, the delayed messages of
// every queue and webrtc::TickTime read. Tests put a fake clock in its place
// (testing/fake_clock.h). Any thread may read it.
#ifndef BASE_CLOCK_H_
#define BASE_CLOCK_H_

#include <cstdint>

namespace talk_base {

class ClockInterface {
public:
  virtual ~ClockInterface() = default;
  // Monotonic nanoseconds from an arbitrary origin; only differences mean something.
  virtual int64_t TimeNanos() const = 0;
};

// The current reading of the process clock (the system's monotonic clock unless a test replaced
// it).
int64_t ClockTimeNanos();
int64_t ClockTimeMillis();

// Puts `clock` in place of the system clock, or restores the system clock when null. Returns the
// clock that was installed before (null for the system clock). The clock must outlive its use.
ClockInterface *SetClockForTesting(ClockInterface *clock);

} // namespace talk_base

#endif // BASE_CLOCK_H_
