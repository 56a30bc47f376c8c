/*
 * Computes an order-4 linear predictor from five autocorrelation values in integer arithmetic.
 * SolveOrder4 raises the order one step at a time: the residual divided by the prediction error
 * gives a reflection coefficient, which then updates the coefficients and shrinks the error. The
 * error is kept normalised because DivideQ31 relies on a large denominator, and a running exponent
 * remembers the shifts.
 */
#include "audio/codecs/levinson_fixed.h"

#include "audio/codecs/fixed_point.h"

namespace webrtc {
namespace levinson {
namespace {

using fixed_point::Sat16;
using fixed_point::Sat32;

struct Split {
  int32_t high; // bits 31..16
  int32_t low;  // bits 15..1
};

// Bit 0 is dropped, so the value is high * 65536 + low * 2 to within one; high carries the sign.
Split SplitOf(int32_t value) {
  return {value >> 16, static_cast<int32_t>((static_cast<uint32_t>(value) & 0xFFFF) >> 1)};
}

int32_t Multiply(Split a, Split b) {
  int64_t product = 2 * static_cast<int64_t>(a.high) * b.high;
  product += 2 * ((a.high * b.low) >> 15);
  product += 2 * ((a.low * b.high) >> 15);
  return Sat32(product);
}

int32_t Multiply(Split a, int32_t b16) {
  return Sat32(2 * static_cast<int64_t>(a.high) * b16 + 2 * ((a.low * b16) >> 15));
}

// The Q15 quotient of 0 <= num <= den, den > 0.
int32_t DivideQ15(int32_t num, int32_t den) {
  if (num >= den) {
    return 0x7FFF;
  }
  return static_cast<int32_t>((static_cast<int64_t>(num) << 15) / den);
}

int32_t Magnitude(int32_t value) {
  return value == INT32_MIN ? INT32_MAX : value < 0 ? -value : value;
}

} // namespace

int32_t MultiplyQ31(int32_t a, int32_t b) { return Multiply(SplitOf(a), SplitOf(b)); }

int32_t DivideQ31(int32_t num, int32_t den) {
  Split denominator = SplitOf(den);
  // 1/den by one Newton step from a 16-bit first guess: approx * (2 - den * approx).
  int32_t approx = DivideQ15(0x3FFF, denominator.high);
  // approx is near 1/(2 den), so the inverse comes out near 1/(4 den) and the last shift by 2
  // restores the factor 4. For num 0.25 and den 0.5 the inverse is 0.5, the product 0.125 and the
  // result 0.5.
  int32_t correction = Sat32(int64_t{INT32_MAX} - Multiply(denominator, approx));
  int32_t inverse = Multiply(SplitOf(correction), approx);
  return fixed_point::ShiftLeftSat(Multiply(SplitOf(num), SplitOf(inverse)), 2);
}

bool SolveOrder4(const int32_t r[5], int16_t coefficients_q12[4], int16_t *first_reflection) {
  if (r[0] <= 0 || Magnitude(r[1]) >= r[0]) {
    return false;
  }
  int32_t a[5] = {0}; // Q27
  int32_t reflection = DivideQ31(Magnitude(r[1]), r[0]);
  if (r[1] > 0) {
    reflection = -reflection;
  }
  const int16_t k1 = static_cast<int16_t>(reflection >> 16);
  a[1] = reflection >> 4;

  auto shrink_error = [](int32_t error, int32_t k) {
    int32_t remaining = Sat32(int64_t{INT32_MAX} - Magnitude(MultiplyQ31(k, k)));
    return MultiplyQ31(remaining, error);
  };
  int32_t error = shrink_error(r[0], reflection);
  int exponent = fixed_point::NormalisingShift(error);
  error = fixed_point::ShiftLeftSat(error, exponent);

  for (int order = 2; order <= 4; ++order) {
    int64_t sum = 0;
    for (int j = 1; j < order; ++j) {
      sum = Sat32(sum + MultiplyQ31(r[j], a[order - j]));
    }
    int32_t residual =
        Sat32(int64_t{fixed_point::ShiftLeftSat(static_cast<int32_t>(sum), 4)} + r[order]);
    if (exponent > 31 || error <= 0 || Magnitude(residual) >= error) {
      return false;
    }
    int32_t unscaled = DivideQ31(Magnitude(residual), error);
    // error is scaled up by exponent bits and residual is not, so the quotient is small by that
    // factor. The bound keeps the shift back below about 32750/32768, clear of overflow.
    if (unscaled > (0x7FEE0000 >> exponent)) {
      return false;
    }
    reflection = unscaled << exponent;
    if (residual > 0) {
      reflection = -reflection;
    }
    // Each new value needs the old a[j] and a[order - j], so the update cannot be done in place.
    int32_t next[5] = {0};
    for (int j = 1; j < order; ++j) {
      next[j] = Sat32(int64_t{a[j]} + MultiplyQ31(reflection, a[order - j]));
    }
    next[order] = reflection >> 4;
    for (int j = 1; j <= order; ++j) {
      a[j] = next[j];
    }
    error = shrink_error(error, reflection);
    int shift = fixed_point::NormalisingShift(error);
    error = fixed_point::ShiftLeftSat(error, shift);
    exponent += shift;
  }

  for (int i = 1; i <= 4; ++i) {
    // Q27 to Q12 is a rounded shift by 15: 1.0 is 1 << 27 and gives 4096.
    coefficients_q12[i - 1] = Sat16((2 * static_cast<int64_t>(a[i]) + 0x8000) >> 16);
  }
  *first_reflection = k1;
  return true;
}

} // namespace levinson
} // namespace webrtc
