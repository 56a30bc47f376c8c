/*
 * Turns one wall-time reference and the process clock's progress since then into Unix and NTP
 * time. Both NTP forms start from CurrentTime, so all readings share the same base.
 */
#include "base/real_time_clock.h"

#include <time.h>

#include "base/clock.h"
#include "base/ntp_time.h"

namespace webrtc {
namespace {

int64_t SystemUnixMicroseconds() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

Clock *Clock::GetRealTimeClock() {
  // Built on the first call and never deleted, so the pointer stays valid even for code that runs
  // in static destructors.
  static Clock *const clock = new RealTimeClock();
  return clock;
}

RealTimeClock::RealTimeClock() : RealTimeClock(SystemUnixMicroseconds()) {}

RealTimeClock::RealTimeClock(int64_t reference_unix_us)
    : reference_unix_us_(reference_unix_us), reference_clock_ns_(talk_base::ClockTimeNanos()) {}

int64_t RealTimeClock::CurrentUnixMicroseconds() const {
  // Only the elapsed nanoseconds are rounded to whole microseconds; the reference is already in
  // microseconds.
  return reference_unix_us_ + (talk_base::ClockTimeNanos() - reference_clock_ns_) / 1000;
}

void RealTimeClock::CurrentTime(uint32_t &seconds, uint32_t &microseconds) {
  const int64_t now_us = CurrentUnixMicroseconds();
  // For example, 1704067200250000 us splits into 1704067200 s and 250000 us.
  seconds = static_cast<uint32_t>(now_us / 1000000);
  microseconds = static_cast<uint32_t>(now_us % 1000000);
}

uint64_t RealTimeClock::CurrentNtp() {
  uint32_t seconds;
  uint32_t microseconds;
  CurrentTime(seconds, microseconds);
  return NtpFromUnixTime(seconds, microseconds);
}

int64_t RealTimeClock::CurrentNtpInMilliseconds() {
  uint32_t seconds;
  uint32_t microseconds;
  CurrentTime(seconds, microseconds);
  return NtpMillisecondsFromUnixTime(seconds, microseconds);
}

} // namespace webrtc
