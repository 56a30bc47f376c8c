/*
 * Derives the wrapping 32-bit time from the process clock and wall time from the system's
 * real-time clock.
 */
#include "base/time_utils.h"

#include <time.h>

#include "base/clock.h"

namespace talk_base {
namespace {

// 100 ns units from 1601-01-01 to 1970-01-01.
constexpr uint64_t kFileTimeOf1970 = 116444736000000000ULL;

// Fixes the process start time while the program loads, before any thread starts.
[[maybe_unused]] const uint32_t g_process_start_time = ProcessStartTime();

} // namespace

uint32_t Time() { return static_cast<uint32_t>(ClockTimeMillis()); }

uint32_t TimeAfter(int32_t elapsed_ms) { return Time() + static_cast<uint32_t>(elapsed_ms); }

// Unsigned subtraction works modulo 2^32: 0x10 - 0xFFFFFFF0 is 0x20, so the wrap drops out.
int32_t TimeDiff(uint32_t later, uint32_t earlier) { return static_cast<int32_t>(later - earlier); }

bool TimeIsLater(uint32_t earlier, uint32_t later) {
  const uint32_t difference = later - earlier;
  // Equal times are not later, and times exactly 0x80000000 apart are later in neither order.
  return difference >= 1 && difference <= 0x7FFFFFFF;
}

uint32_t ProcessStartTime() {
  static const uint32_t start_time = Time();
  return start_time;
}

uint64_t CurrentTimeMs1970() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

// The division cuts toward zero: half a second before 1970 gives 0, a full second gives -1.
void FileTimeToSeconds1970(uint64_t file_time, int64_t *seconds) {
  *seconds = (static_cast<int64_t>(file_time) - static_cast<int64_t>(kFileTimeOf1970)) / 10000000;
}

} // namespace talk_base
