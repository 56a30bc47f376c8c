// Millisecond time of the runtime: talk_base::Time is a 32-bit count that wraps after about
// 49.7 days, so times are compared only through their wrap-around difference. Any thread.
#ifndef BASE_TIME_UTILS_H_
#define BASE_TIME_UTILS_H_

#include <cstdint>

namespace talk_base {

// Milliseconds of the process clock (base/clock.h), cut to 32 bits.
uint32_t Time();
uint32_t TimeAfter(int32_t elapsed_ms);
// later - earlier as a signed number: right across a wrap as long as the two are less than
// 2^31 ms apart.
int32_t TimeDiff(uint32_t later, uint32_t earlier);
// True when `later` comes 1 to 0x7FFFFFFF ms after `earlier`.
bool TimeIsLater(uint32_t earlier, uint32_t later);

// The value of Time at its first call (made while the program loads); the same ever after.
uint32_t ProcessStartTime();

// Wall-clock milliseconds since 1970-01-01 00:00 UTC.
uint64_t CurrentTimeMs1970();
// Seconds since 1970 of a time counted in 100 ns units since 1601-01-01 (a Windows file time).
void FileTimeToSeconds1970(uint64_t file_time, int64_t *seconds);

} // namespace talk_base

#endif // BASE_TIME_UTILS_H_
