// The media layers' wall clock in NTP form (RFC 5905), read by the RTP and RTCP code. Any thread.
#ifndef BASE_MEDIA_CLOCK_H_
#define BASE_MEDIA_CLOCK_H_

#include <cstdint>

namespace webrtc {

class Clock {
public:
  // The process-wide real-time clock, made on first use and never deleted.
  static Clock *GetRealTimeClock();

  virtual ~Clock() = default;
  // Seconds since 1900 in the high 32 bits (wrapping with the NTP era), the binary fraction of a
  // second in the low 32.
  virtual uint64_t CurrentNtp() = 0;
  // Milliseconds since 1900, not wrapping.
  virtual int64_t CurrentNtpInMilliseconds() = 0;
};

} // namespace webrtc

#endif // BASE_MEDIA_CLOCK_H_
