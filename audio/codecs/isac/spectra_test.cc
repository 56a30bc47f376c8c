#include "audio/codecs/isac/spectra.h"

#include <gtest/gtest.h>

#include <cmath>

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

} // namespace
} // namespace webrtc
