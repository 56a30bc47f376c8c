#include "video/coding/sequence_number_util.h"

namespace webrtc {
namespace {

// Numbers this close to either end of the 16-bit range are taken as neighbours across the wrap.
constexpr int32_t kLowEnd = 255;
constexpr int32_t kHighEnd = 65280;

bool StraddlesSequenceWrap(int32_t a, int32_t b) {
  return (a < kLowEnd && b > kHighEnd) || (a > kHighEnd && b < kLowEnd);
}

} // namespace

int32_t LatestSequenceNumber(int32_t a, int32_t b) {
  if (a == kNoSequenceNumber)
    return b;
  if (b == kNoSequenceNumber)
    return a;
  if (StraddlesSequenceWrap(a, b))
    return a < b ? a : b;
  return a > b ? a : b;
}

uint32_t LatestTimestamp(uint32_t a, uint32_t b) {
  const bool straddles = (a > 0xffff0000u && b < 0xffffu) || (b > 0xffff0000u && a < 0xffffu);
  if (straddles)
    return a < b ? a : b;
  return a > b ? a : b;
}

int32_t SequenceNumberDiff(uint16_t a, uint16_t b) {
  int32_t diff = int32_t{a} - int32_t{b};
  if (a < kLowEnd && b > kHighEnd)
    diff += 0x10000;
  else if (a > kHighEnd && b < kLowEnd)
    diff -= 0x10000;
  return diff;
}

} // namespace webrtc
