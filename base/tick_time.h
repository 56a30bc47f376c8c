// The media layers' millisecond tick: the process clock's 32-bit millisecond count (as the
// system's multimedia timer gives it) extended to 64 bits by a process-wide wrap count, so the
// low 32 bits are the wrapping count itself. Any thread.
#ifndef BASE_TICK_TIME_H_
#define BASE_TICK_TIME_H_

#include <cstdint>

namespace webrtc {

class TickTime {
public:
  TickTime() = default;

  static TickTime Now();
  // The same reading as Now, in milliseconds.
  static int64_t MillisecondTimestamp();

  int64_t Ticks() const { return milliseconds_; }
  int64_t operator-(TickTime earlier) const { return milliseconds_ - earlier.milliseconds_; }
  bool operator<(TickTime other) const { return milliseconds_ < other.milliseconds_; }

private:
  explicit TickTime(int64_t milliseconds) : milliseconds_(milliseconds) {}

  int64_t milliseconds_ = 0;
};

} // namespace webrtc

#endif // BASE_TICK_TIME_H_
