// The 32-bit RTP timestamps of one received stream counted on past their wrap. Not locked: its
// owner serialises the calls.
#ifndef MEDIA_RTP_TIMESTAMP_UNWRAPPER_H_
#define MEDIA_RTP_TIMESTAMP_UNWRAPPER_H_

#include <cstdint>
#include <optional>

namespace webrtc {

class RtpTimestampUnwrapper {
public:
  // Of the 64-bit counts that end in `timestamp`, the one nearest the highest so far (RFC 3550
  // appendix A.1, RFC 3711 3.3.1): a late one from before a wrap stays before it. The first
  // count is the timestamp itself, so one from before a wrap just before the first is negative.
  int64_t Unwrap(uint32_t timestamp);

private:
  std::optional<int64_t> highest_;
};

// An unwrapped count in whole ms at `ticks_per_ms` (90 for video), rounded down, on a line that
// wraps at 2^32 ms as the clocks do: differences with clock times hold across the RTP wrap.
uint32_t RtpTimeMs(int64_t count, int32_t ticks_per_ms);

} // namespace webrtc

#endif // MEDIA_RTP_TIMESTAMP_UNWRAPPER_H_
