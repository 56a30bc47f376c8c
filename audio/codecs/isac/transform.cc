/*
 * Transforms two real 240-sample signals at once by packing them into one complex sequence. The
 * forward path rotates each sample by half a bin, runs the DFT and separates the mirrored bins, so
 * that x ends up in bins 0 to 119 and y in bins 239 down to 120. The inverse path recombines the
 * bins, runs the DFT the other way and rotates back. Both go through ScaledFft, which fits the
 * values to the 16-bit DFT. A forward and inverse pass returns about 128 times the input, so a
 * sample of 100 comes back near 12800.
 */
#include "audio/codecs/isac/transform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/codecs/fixed_point.h"

namespace webrtc {
namespace {

constexpr int kPoints = 240;
constexpr int kHalf = 120;

// The Q14 tables: twiddles cos/sin(pi i / 240), the post-rotation c_k, and the DFT's own
// cos/sin(2 pi i / 240), computed once.
struct Tables {
  int16_t cos_half[kPoints];
  int16_t sin_half[kPoints];
  int16_t rotation[kHalf]; // c_k; s_k = -c_(119 - k)
  int32_t dft_cos[kPoints];
  int32_t dft_sin[kPoints];

  Tables() {
    for (int i = 0; i < kPoints; ++i) {
      cos_half[i] = static_cast<int16_t>(std::lround(16384 * std::cos(M_PI * i / kPoints)));
      sin_half[i] = static_cast<int16_t>(std::lround(16384 * std::sin(M_PI * i / kPoints)));
      // Q30 for the DFT, so that its rounding stays below the 16-bit results' precision.
      dft_cos[i] = static_cast<int32_t>(std::lround((1 << 30) * std::cos(2 * M_PI * i / kPoints)));
      dft_sin[i] = static_cast<int32_t>(std::lround((1 << 30) * std::sin(2 * M_PI * i / kPoints)));
    }
    for (int k = 0; k < kHalf; ++k) {
      const int sign = k % 2 ? -1 : 1;
      rotation[k] =
          static_cast<int16_t>(sign * std::lround(16384 * std::cos(M_PI * (k + 0.5) / kPoints)));
    }
  }
};

const Tables &GetTables() {
  static const Tables tables;
  return tables;
}

int16_t C(int k) { return GetTables().rotation[k]; }
// The cosine at 119 - k is the sine at k, and the alternating signs differ by the odd 119, hence
// the minus. One table therefore serves both factors.
int16_t S(int k) { return static_cast<int16_t>(-GetTables().rotation[kHalf - 1 - k]); }

// P * c >> 14 for a Q14 c, from the high and low 16-bit halves of P (the low half rounded).
int32_t MulQ14(int32_t p, int32_t c) {
  // The high half counts 65536 each, and 65536 / 16384 is the factor 4, so only the low half needs
  // rounding. Both products fit 32 bits for c up to 16384, where p * c itself might not.
  const int32_t high = p >> 16;
  const int32_t low = static_cast<int32_t>(static_cast<uint32_t>(p) & 0xFFFF);
  return high * c * 4 + ((low * c + 8192) >> 14);
}

// Block-scales the 480 values into 16 bits with 24 redundant sign bits on the largest, runs
// the DFT and undoes the scaling.
void ScaledFft(int32_t re[kPoints], int32_t im[kPoints], int16_t direction) {
  int32_t largest = 0;
  for (int i = 0; i < kPoints; ++i) {
    largest = std::max(largest, std::abs(re[i]));
    largest = std::max(largest, std::abs(im[i]));
  }
  // One shift serves both parts, so their ratio is kept. A largest value of 1000 has 21 redundant
  // sign bits, which gives shift -3 and scales it to 125. Values this small leave room for a sum
  // over 240 terms, which can grow by almost eight bits.
  const int shift = fixed_point::RedundantSignBits(largest) - 24;
  int16_t short_re[kPoints];
  int16_t short_im[kPoints];
  auto scale = [shift](int32_t v) {
    return static_cast<int16_t>(shift >= 0 ? v * (1 << shift)
                                           : (v + (1 << (-shift - 1))) >> -shift);
  };
  for (int i = 0; i < kPoints; ++i) {
    short_re[i] = scale(re[i]);
    short_im[i] = scale(im[i]);
  }
  IsacDsp_Fft240(short_re, short_im, direction);
  for (int i = 0; i < kPoints; ++i) {
    // A positive shift enlarged the input, so the result shifts down; a negative one is multiplied
    // back.
    re[i] = shift >= 0 ? short_re[i] >> shift : short_re[i] * (1 << -shift);
    im[i] = shift >= 0 ? short_im[i] >> shift : short_im[i] * (1 << -shift);
  }
}

int16_t Sat16(int64_t value) {
  return static_cast<int16_t>(value > INT16_MAX   ? INT16_MAX
                              : value < INT16_MIN ? INT16_MIN
                                                  : value);
}

} // namespace

// A direct DFT without division by 240: a negative direction uses e^(-j), any other e^(+j).
// Results are rounded from Q30 and saturate to 16 bits.
void IsacDsp_Fft240(int16_t re[240], int16_t im[240], int16_t direction) {
  const Tables &tables = GetTables();
  int16_t out_re[kPoints];
  int16_t out_im[kPoints];
  for (int k = 0; k < kPoints; ++k) {
    int64_t sum_re = 0;
    int64_t sum_im = 0;
    // index is n * k modulo 240, advanced by k at each step, so the tables need only one full
    // turn.
    for (int n = 0, index = 0; n < kPoints; ++n, index = (index + k) % kPoints) {
      const int64_t c = tables.dft_cos[index];
      const int64_t s = direction < 0 ? -tables.dft_sin[index] : tables.dft_sin[index];
      sum_re += re[n] * c - im[n] * s;
      sum_im += re[n] * s + im[n] * c;
    }
    out_re[k] = Sat16((sum_re + (int64_t{1} << 29)) >> 30);
    out_im[k] = Sat16((sum_im + (int64_t{1} << 29)) >> 30);
  }
  // Copied back only now, because every output bin needs all the inputs.
  for (int k = 0; k < kPoints; ++k) {
    re[k] = out_re[k];
    im[k] = out_im[k];
  }
}

void IsacDsp_TimeToSpectrum(int16_t x[240], int16_t y[240], int16_t re[240], int16_t im[240]) {
  const Tables &tables = GetTables();
  int32_t z_re[kPoints];
  int32_t z_im[kPoints];
  auto shrink = [](int32_t v) {
    // Takes the Q14 product to about 4.13 times the sample, which is 64 / sqrt(240). At n = 0 an x
    // of 1000 gives 128000 * 16921 >> 16 = 33048, then 4131.
    return static_cast<int32_t>((((int64_t{v >> 7} * 16921) >> 16) + 4) >> 3);
  };
  for (int n = 0; n < kPoints; ++n) {
    const int32_t c = tables.cos_half[n];
    const int32_t s = tables.sin_half[n];
    // (x + j y) e^(-j pi n / 240)
    z_re[n] = shrink(x[n] * c + y[n] * s);
    z_im[n] = shrink(y[n] * c - x[n] * s);
  }
  ScaledFft(z_re, z_im, -1);
  for (int k = 0; k < kHalf; ++k) {
    const int32_t a = z_re[k], b = z_im[k];
    const int32_t e = z_re[kPoints - 1 - k], f = z_im[kPoints - 1 - k];
    const int32_t c = C(k), s = S(k);
    // Bin 239 - k holds the conjugates of both signals' values at bin k. So a + e and b - f
    // contain only x, while e - a and b + f contain only y; each pair is then rotated by c and s.
    re[k] = static_cast<int16_t>((MulQ14(a + e, s) - MulQ14(b - f, c)) >> 9);
    im[k] = static_cast<int16_t>((MulQ14(b - f, s) + MulQ14(a + e, c)) >> 9);
    im[kPoints - 1 - k] = static_cast<int16_t>((MulQ14(e - a, c) - MulQ14(b + f, s)) >> 9);
    re[kPoints - 1 - k] = static_cast<int16_t>((-(MulQ14(e - a, s) + MulQ14(b + f, c))) >> 9);
  }
}

void IsacDsp_SpectrumToTime(const int16_t re[240], const int16_t im[240], int32_t x[240],
                            int32_t y[240]) {
  const Tables &tables = GetTables();
  int32_t u[kPoints];
  int32_t v[kPoints];
  for (int k = 0; k < kHalf; ++k) {
    // Undoes the final >> 9 of the forward transform.
    const int32_t r = re[k] * 512, i = im[k] * 512;
    const int32_t r2 = re[kPoints - 1 - k] * 512, i2 = im[kPoints - 1 - k] * 512;
    const int32_t c = C(k), s = S(k);
    const int32_t m = MulQ14(i, c) + MulQ14(r, s);
    const int32_t vv = MulQ14(i, s) - MulQ14(r, c);
    const int32_t w = MulQ14(i2, c) - MulQ14(r2, s);
    const int32_t a = -(MulQ14(r2, c) + MulQ14(i2, s));
    // m and vv are the real and imaginary parts for x, a and w those for y. Adding j times y's
    // value gives bin k, and the conjugates give its mirror.
    u[k] = m - w;
    u[kPoints - 1 - k] = m + w;
    v[k] = a + vv;
    v[kPoints - 1 - k] = a - vv;
  }
  ScaledFft(u, v, 1);
  for (int n = 0; n < kPoints; ++n) {
    // 273 / 65536 is close to 1 / 240, the division the DFT leaves out.
    u[n] = static_cast<int32_t>((int64_t{u[n]} * 273) >> 16);
    v[n] = static_cast<int32_t>((int64_t{v[n]} * 273) >> 16);
  }
  auto grow = [](int32_t value) {
    const int32_t high = value >> 16;
    const int32_t low = static_cast<int32_t>(static_cast<uint32_t>(value) & 0xFFFF);
    // Multiplies by 31727 / 2048, about sqrt(240), in two halves: 1015264 is 31727 * 32, the same
    // factor for the high half. A value of 100000 gives 1015264 + 533906 = 1549170.
    return high * 1015264 + ((low * 31727 + 1024) >> 11);
  };
  for (int n = 0; n < kPoints; ++n) {
    const int32_t c = tables.cos_half[n];
    const int32_t s = tables.sin_half[n];
    x[n] = grow(MulQ14(u[n], c) - MulQ14(v[n], s));
    y[n] = grow(MulQ14(v[n], c) + MulQ14(u[n], s));
  }
}

} // namespace webrtc
