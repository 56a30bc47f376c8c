// Order-4 Levinson-Durbin recursion in 32-bit double-precision fixed point, the arithmetic of
// the ITU-T G.729 LPC analysis (coefficients in Q27, a normalised prediction error with a
// running exponent, the G.729 32-bit division). Pure functions.
#ifndef AUDIO_CODECS_LEVINSON_FIXED_H_
#define AUDIO_CODECS_LEVINSON_FIXED_H_

#include <cstdint>

namespace webrtc {
namespace levinson {

// The Q31 product of two 32-bit values from their 16-bit high and 15-bit low parts.
int32_t MultiplyQ31(int32_t a, int32_t b);
// num / den in Q31 for 0 <= num < den, den normalised (2^30 <= den).
int32_t DivideQ31(int32_t num, int32_t den);

// Solves for the order-4 predictor of the autocorrelation r[0..4] (r[0] normalised). On success
// writes the coefficients 1..4 in Q12 and the first reflection coefficient in Q15, and returns
// true; false when the recursion turns unstable (the outputs are then untouched).
bool SolveOrder4(const int32_t r[5], int16_t coefficients_q12[4], int16_t *first_reflection);

} // namespace levinson
} // namespace webrtc

#endif // AUDIO_CODECS_LEVINSON_FIXED_H_
