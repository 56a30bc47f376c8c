// Comparisons of 16-bit RTP sequence numbers and 32-bit RTP timestamps across their wrap, as the
// video jitter buffer orders packets and frames. Pure functions, any thread.
#ifndef VIDEO_CODING_SEQUENCE_NUMBER_UTIL_H_
#define VIDEO_CODING_SEQUENCE_NUMBER_UTIL_H_

#include <cstdint>

namespace webrtc {

constexpr int32_t kNoSequenceNumber = -1;

// The later of two sequence numbers (either may be kNoSequenceNumber).
int32_t LatestSequenceNumber(int32_t a, int32_t b);
// The later of two timestamps.
uint32_t LatestTimestamp(uint32_t a, uint32_t b);
// a - b, corrected by one wrap when the pair straddles it.
int32_t SequenceNumberDiff(uint16_t a, uint16_t b);

} // namespace webrtc

#endif // VIDEO_CODING_SEQUENCE_NUMBER_UTIL_H_
