// Conversions of Unix times into NTP time stamps (RFC 5905: seconds since 1900 and a binary
// fraction of a second). Pure functions, any thread.
#ifndef BASE_NTP_TIME_H_
#define BASE_NTP_TIME_H_

#include <cstdint>

namespace webrtc {

// Seconds from 1900-01-01 (the NTP era) to 1970-01-01.
constexpr uint32_t kNtpJan1970 = 2208988800U;

// Seconds in the high 32 bits, the fraction (rounded to the nearest 2^-32 s) in the low 32.
uint64_t NtpFromUnixTime(uint32_t seconds, uint32_t microseconds);
// Milliseconds since 1900, rounded to the nearest millisecond; unlike the 64-bit form it goes on
// counting past the NTP era's end in 2036.
int64_t NtpMillisecondsFromUnixTime(uint32_t seconds, uint32_t microseconds);

} // namespace webrtc

#endif // BASE_NTP_TIME_H_
