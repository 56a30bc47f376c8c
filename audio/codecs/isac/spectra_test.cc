#include "audio/codecs/isac/spectra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace webrtc {
namespace {

// gain * (65 r0 + 128 sum r_m cos(m w)) in double precision, r the polynomial's own
// correlation: 64 * gain * |A(e^jw)|^2 with the zero lag weighted 65/64.
double Reference(const int16_t ar[7], double gain, int bin) {
  const double w = M_PI * (2 * bin + 1) / 240;
  double value = 0;
  for (int m = 0; m <= 6; ++m) {
    double r = 0;
    for (int i = 0; i + m <= 6; ++i) {
      r += ar[i] / 4096.0 * ar[i + m] / 4096.0;
    }
    value += m == 0 ? 65 * r : 128 * r * std::cos(m * w);
  }
  return gain * value;
}

TEST(IsacSpectraTest, PowerSpectrumAndRootFollowThePolynomial) {
  struct Case {
    int16_t ar[7];
    int32_t gain;
  };
  const Case cases[] = {
      {{4096, -6554, 3277, 0, 0, 0, 0}, 1000},          // a resonance near 0.6 rad
      {{4096, 2048, 1024, -512, 256, 100, -50}, 30000}, // broad
      {{4096, -3000, 2500, -1800, 900, -300, 100}, 600000},
  };
  for (const Case &c : cases) {
    int32_t power[120];
    uint16_t root[120];
    IsacDsp_InvArSpectrum(c.ar, c.gain, power);
    IsacDsp_RootInvArSpectrum(c.ar, c.gain, root);
    for (int i = 0; i < 120; i += 7) {
      const double expected = Reference(c.ar, c.gain, i);
      // Each of the six lags is an integer multiple of the gain's unit: up to 128 / 2 each.
      EXPECT_NEAR(expected, power[i], 0.03 * expected + 6 * 64 + 64) << c.gain << " bin " << i;
      EXPECT_NEAR(std::sqrt(std::max(power[i], 0)), root[i], 1.5) << c.gain << " bin " << i;
    }
  }
}

// r_m = (1/32) sum over the 120 bins of p cos(m w), the cosine series of the power spectrum,
// against double precision; a spectrum of full-scale bins saturates instead of wrapping.
TEST(IsacSpectraTest, CorrelationIsTheCosineSeriesOfThePower) {
  std::mt19937 random(11);
  const int32_t scales[] = {100, 300000, 20000000};
  for (int32_t scale : scales) {
    int32_t power[120];
    double magnitude = 0;
    for (int k = 0; k < 120; ++k) {
      // A sloped spectrum with a peak, so every lag is far from zero.
      power[k] = static_cast<int32_t>(scale * (1.5 + std::cos(k / 19.0)) + random() % 100);
      magnitude += power[k] / 32.0;
    }
    int32_t r[7];
    IsacDsp_SpectrumCorrelation(power, r);
    for (int m = 0; m <= 6; ++m) {
      double expected = 0;
      for (int k = 0; k < 120; ++k) {
        expected += power[k] / 32.0 * std::cos(M_PI * m * (2 * k + 1) / 240);
      }
      // Table cosines rounded to 1/512 and one rounding per folded term.
      EXPECT_NEAR(expected, r[m], magnitude / 1024 + 61) << scale << " lag " << m;
    }
  }
  int32_t full[120];
  std::fill(full, full + 120, INT32_MAX);
  int32_t r[7];
  IsacDsp_SpectrumCorrelation(full, r);
  EXPECT_EQ(r[0], INT32_MAX);
}

} // namespace
} // namespace webrtc
