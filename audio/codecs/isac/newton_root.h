// The integer square root by Newton's iteration that the iSAC decoder's logistic coder and the
// encoder's envelope share: at most 11 steps from a first guess, stopping when the root holds.
#ifndef AUDIO_CODECS_ISAC_NEWTON_ROOT_H_
#define AUDIO_CODECS_ISAC_NEWTON_ROOT_H_

#include <cstdint>

namespace webrtc {
namespace isac_root {

// 2 to the power of half the bit length of `square`.
inline int32_t FirstGuess(int32_t square) {
  int bits = 0;
  for (uint32_t rest = static_cast<uint32_t>(square); rest != 0; rest >>= 1) {
    ++bits;
  }
  return int32_t{1} << (bits / 2);
}

// 0 for a square of 0 or less.
inline int32_t SquareRoot(int32_t square, int32_t guess) {
  if (square <= 0) {
    return 0;
  }
  int32_t root = guess > 0 ? guess : 1;
  for (int step = 0; step < 11; ++step) {
    const int32_t next = (root + square / root) / 2;
    if (next == root || next == 0) {
      break;
    }
    root = next;
  }
  return root;
}

} // namespace isac_root
} // namespace webrtc

#endif // AUDIO_CODECS_ISAC_NEWTON_ROOT_H_
