/*
 * Extends wrapping timestamps through signed 32-bit differences and converts the counts to
 * milliseconds.
 */
#include "media/rtp_timestamp_unwrapper.h"

namespace webrtc {

int64_t RtpTimestampUnwrapper::Unwrap(uint32_t timestamp) {
  if (!highest_) {
    highest_ = timestamp;
    return *highest_;
  }
  const auto ahead = static_cast<int32_t>(timestamp - static_cast<uint32_t>(*highest_));
  const int64_t count = *highest_ + ahead;
  if (count > *highest_)
    highest_ = count;
  return count;
}

uint32_t RtpTimeMs(int64_t count, int32_t ticks_per_ms) {
  // Division truncates toward zero, so negatives are shifted first: -1 at 90 becomes -90 / 90 =
  // -1.
  const int64_t down =
      count >= 0 ? count / ticks_per_ms : (count - ticks_per_ms + 1) / ticks_per_ms;
  return static_cast<uint32_t>(down);
}

} // namespace webrtc
