#include "base/ntp_time.h"

namespace webrtc {
namespace {

// Seconds since 1900 (not wrapped) and the fraction of a second in [0, 1); microseconds of a whole
// second or more move into the seconds.
void SplitNtp(uint32_t seconds, uint32_t microseconds, uint64_t *ntp_seconds, double *fraction) {
  *ntp_seconds = uint64_t{seconds} + kNtpJan1970 + microseconds / 1000000;
  *fraction = (microseconds % 1000000) / 1e6;
}

} // namespace

uint64_t NtpFromUnixTime(uint32_t seconds, uint32_t microseconds) {
  uint64_t ntp_seconds;
  double fraction;
  SplitNtp(seconds, microseconds, &ntp_seconds, &fraction);
  const auto ntp_fraction = static_cast<uint32_t>(fraction * 4294967296.0 + 0.5);
  // The seconds wrap with the NTP era (2036), as on the wire.
  return (ntp_seconds << 32) | ntp_fraction;
}

int64_t NtpMillisecondsFromUnixTime(uint32_t seconds, uint32_t microseconds) {
  uint64_t ntp_seconds;
  double fraction;
  SplitNtp(seconds, microseconds, &ntp_seconds, &fraction);
  return static_cast<int64_t>(ntp_seconds) * 1000 + static_cast<int64_t>(fraction * 1000 + 0.5);
}

} // namespace webrtc
