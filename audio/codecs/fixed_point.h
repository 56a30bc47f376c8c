// Saturating 16/32-bit helpers shared by the integer codecs of this folder. Pure functions.
#ifndef AUDIO_CODECS_FIXED_POINT_H_
#define AUDIO_CODECS_FIXED_POINT_H_

#include <cstdint>

namespace webrtc {
namespace fixed_point {

inline int16_t Sat16(int64_t value) {
  return static_cast<int16_t>(value > INT16_MAX   ? INT16_MAX
                              : value < INT16_MIN ? INT16_MIN
                                                  : value);
}

inline int32_t Sat32(int64_t value) {
  return static_cast<int32_t>(value > INT32_MAX   ? INT32_MAX
                              : value < INT32_MIN ? INT32_MIN
                                                  : value);
}

// Leading redundant sign bits of a 32-bit value (31 for 0 and -1).
inline int RedundantSignBits(int32_t value) {
  uint32_t magnitude = value < 0 ? ~static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  int bits = 0;
  while (bits < 31 && (magnitude & 0x40000000u) == 0) {
    magnitude <<= 1;
    ++bits;
  }
  return bits;
}

// Left shifts that bring a positive value into 2^30 .. 2^31 - 1 (a negative one into
// -2^31 .. -2^30, -1 included); 0 for 0.
inline int NormalisingShift(int32_t value) { return value == 0 ? 0 : RedundantSignBits(value); }

// Round-to-nearest Q15 product in 32-bit arithmetic: (a * b + 16384) >> 15.
inline int32_t RoundedQ15(int32_t a, int32_t b) {
  return static_cast<int32_t>((static_cast<int64_t>(a) * b + 16384) >> 15);
}

// A left shift that saturates instead of overflowing; negative counts shift right.
inline int32_t ShiftLeftSat(int32_t value, int shift) {
  if (shift <= 0) {
    return shift <= -31 ? (value < 0 ? -1 : 0) : value >> -shift;
  }
  return Sat32(static_cast<int64_t>(value) * (int64_t{1} << (shift > 31 ? 31 : shift)));
}

} // namespace fixed_point
} // namespace webrtc

#endif // AUDIO_CODECS_FIXED_POINT_H_
