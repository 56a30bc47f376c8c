#include "audio/codecs/isac/lpc_kernels.h"

#include <cmath>
#include <cstdlib>

#include "audio/codecs/fixed_point.h"

namespace webrtc {
namespace {

// |num| / den in Q15 for |num| < den, by 15 steps of bit-by-bit division.
int32_t DivideQ15(int32_t num, int32_t den) {
  int32_t remainder = std::abs(num);
  int32_t quotient = 0;
  for (int bit = 0; bit < 15; ++bit) {
    remainder <<= 1;
    quotient <<= 1;
    if (remainder >= den) {
      remainder -= den;
      quotient |= 1;
    }
  }
  return num < 0 ? -quotient : quotient;
}

} // namespace

void IsacDsp_Autocorr(int32_t *r, const int16_t *x, int16_t n, int16_t order, int16_t *scale) {
  int64_t energy = 0;
  for (int i = 0; i < n; ++i) {
    energy += int32_t{x[i]} * x[i];
  }
  int shift = 0;
  while ((energy >> shift) > INT32_MAX) {
    ++shift;
  }
  r[0] = static_cast<int32_t>(energy >> shift);
  for (int k = 1; k <= order; ++k) {
    int64_t sum = 0;
    for (int i = 0; i + k < n; ++i) {
      sum += int32_t{x[i]} * x[i + k];
    }
    r[k] = static_cast<int32_t>(sum >> shift);
  }
  *scale = static_cast<int16_t>(shift);
}

void IsacDsp_Schur(const int32_t *r, int16_t order, int16_t *rc) {
  // Normalise to 16 bits on the energy.
  int shift = 0;
  while (r[0] > 0 && (r[0] >> shift) > 0x7FFF) {
    ++shift;
  }
  int32_t forward[kIsacMaxLpcOrder + 1];  // error generator, starts as r[1..order]
  int32_t backward[kIsacMaxLpcOrder + 1]; // energy generator, starts as r[0..order-1]
  for (int i = 0; i < order; ++i) {
    forward[i] = r[i + 1] >> shift;
    backward[i] = r[i] >> shift;
  }
  int m = 0;
  for (; m < order; ++m) {
    if (backward[0] <= 0 || std::abs(forward[m]) >= backward[0]) {
      break;
    }
    const int32_t k = -DivideQ15(forward[m], backward[0]);
    rc[m] = static_cast<int16_t>(k);
    // One lattice stage over the generators, the backward one moving on by a lag.
    for (int j = order - 1; j >= m; --j) {
      const int32_t f = forward[j];
      const int32_t b = backward[j - m];
      forward[j] = f + ((k * b + 0x4000) >> 15);
      backward[j - m] = b + ((k * f + 0x4000) >> 15);
    }
  }
  for (; m < order; ++m) {
    rc[m] = 0;
  }
}

int16_t IsacDsp_Levinson(const int32_t *r, int16_t *poly, int16_t *rc, int16_t order) {
  // Q28 coefficients over the correlations normalised to 31 bits.
  int64_t a[kIsacMaxLpcOrder + 1] = {int64_t{1} << 28};
  int64_t error = r[0];
  int16_t result = 1;
  int m = 1;
  for (; m <= order && error > 0; ++m) {
    __int128 sum = 0;
    for (int j = 0; j < m; ++j) {
      sum += static_cast<__int128>(a[j]) * r[m - j];
    }
    // k in Q28: the sum is in Q28 times the correlations' scale, as is the error.
    const int64_t k = static_cast<int64_t>(-(sum / error));
    if (std::llabs((k + (1 << 12)) >> 13) > 32740) {
      result = static_cast<int16_t>(-m);
      break;
    }
    int64_t next[kIsacMaxLpcOrder + 1];
    for (int j = 1; j < m; ++j) {
      next[j] = a[j] + ((k * a[m - j]) >> 28);
    }
    for (int j = 1; j < m; ++j) {
      a[j] = next[j];
    }
    a[m] = k;
    rc[m - 1] = fixed_point::Sat16((k + (1 << 12)) >> 13);
    error -= (error * ((k * k) >> 28)) >> 28;
  }
  for (int j = 0; j <= order; ++j) {
    poly[j] = j < m ? fixed_point::Sat16((a[j] + (1 << 16)) >> 17) : 0;
  }
  // Coefficients the recursion did not reach are 0.
  for (int j = m - 1; j < order; ++j) {
    rc[j] = 0;
  }
  return result;
}

void IsacDsp_ReflectionToPoly(const int16_t *rc, int16_t order, int16_t *poly) {
  int32_t a[kIsacMaxLpcOrder + 1] = {4096};
  for (int i = 1; i <= order; ++i) {
    int32_t next[kIsacMaxLpcOrder + 1];
    for (int j = 1; j < i; ++j) {
      next[j] = a[j] + ((rc[i - 1] * a[i - j]) >> 15);
    }
    for (int j = 1; j < i; ++j) {
      a[j] = next[j];
    }
    a[i] = rc[i - 1] >> 3;
  }
  for (int j = 0; j <= order; ++j) {
    poly[j] = fixed_point::Sat16(a[j]);
  }
}

namespace {

// The working polynomial is held one bit finer than the input (Q12 for a Q11 polynomial);
// `limit` keeps each later coefficient below 1 once shifted up to Q15.
void PolyToReflection(const int16_t *poly, int16_t order, int inputQ, int32_t limit, int16_t *rc) {
  const int workShift = 15 - (inputQ + 1);
  int32_t a[kIsacMaxLpcOrder + 1];
  for (int j = 1; j <= order; ++j) {
    a[j] = poly[j] * 2;
  }
  if (order < 1) {
    return;
  }
  rc[order - 1] = fixed_point::Sat16(poly[order] * (int32_t{1} << (15 - inputQ)));
  for (int i = order; i > 1; --i) {
    const int32_t k = rc[i - 1];
    const int32_t denominator = 32768 - ((k * k) >> 15);
    int32_t next[kIsacMaxLpcOrder + 1];
    for (int j = 1; j < i; ++j) {
      const int64_t numerator = int64_t{a[j]} * 32768 - int64_t{k} * a[i - j];
      // A coefficient of -1 leaves nothing to divide by: the quotient saturates.
      next[j] = denominator == 0 ? (numerator < 0 ? -limit : limit)
                                 : fixed_point::Sat32(numerator / denominator);
    }
    for (int j = 1; j < i; ++j) {
      a[j] = next[j];
    }
    const int32_t limited = a[i - 1] > limit ? limit : a[i - 1] < -limit ? -limit : a[i - 1];
    rc[i - 2] = static_cast<int16_t>(limited * (1 << workShift));
  }
}

} // namespace

void IsacDsp_PolyToReflectionLow(const int16_t *poly, int16_t order, int16_t *rc) {
  PolyToReflection(poly, order, 11, 4092, rc);
}

void IsacDsp_PolyToReflectionHigh(const int16_t *poly, int16_t order, int16_t *rc) {
  PolyToReflection(poly, order, 12, 8191, rc);
}

void IsacDsp_ReflectionCosine(const int16_t *rc, int16_t order, int16_t *cth) {
  for (int i = 0; i < order; ++i) {
    const uint32_t square = (uint32_t{1} << 30) - static_cast<uint32_t>(rc[i] * rc[i]);
    uint32_t root = static_cast<uint32_t>(std::sqrt(static_cast<double>(square)));
    while (root * root > square) {
      --root;
    }
    while ((root + 1) * (root + 1) <= square) {
      ++root;
    }
    cth[i] = static_cast<int16_t>(root > 32767 ? 32767 : root);
  }
}

} // namespace webrtc
