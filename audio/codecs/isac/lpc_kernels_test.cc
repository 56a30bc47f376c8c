#include "audio/codecs/isac/lpc_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace webrtc {
namespace {

// Double-precision Levinson-Durbin: reflection coefficients and polynomial of r[0..order].
void ReferenceLevinson(const std::vector<double> &r, int order, std::vector<double> &k,
                       std::vector<double> &a) {
  a.assign(order + 1, 0);
  k.assign(order, 0);
  a[0] = 1;
  double error = r[0];
  for (int m = 1; m <= order; ++m) {
    double sum = 0;
    for (int j = 0; j < m; ++j) {
      sum += a[j] * r[m - j];
    }
    const double km = -sum / error;
    std::vector<double> next = a;
    for (int j = 1; j < m; ++j) {
      next[j] = a[j] + km * a[m - j];
    }
    next[m] = km;
    a = next;
    k[m - 1] = km;
    error *= 1 - km * km;
  }
}

// An AR(2)-coloured signal, so the correlations have a clear structure.
std::vector<int16_t> Coloured(int count, double level) {
  std::mt19937 random(107);
  std::normal_distribution<double> noise(0, level);
  std::vector<int16_t> x(count);
  double y1 = 0, y2 = 0;
  for (int n = 0; n < count; ++n) {
    const double y = noise(random) + 1.6 * y1 - 0.8 * y2;
    y2 = y1;
    y1 = y;
    x[n] = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, y)));
  }
  return x;
}

TEST(IsacLpcKernelsTest, AutocorrelationShiftsOnlyWhatExceeds31Bits) {
  struct Case {
    double level;
    int min_shift;
  };
  const Case cases[] = {{10, 0}, {3000, 1}};
  for (const Case &c : cases) {
    const std::vector<int16_t> x = Coloured(480, c.level);
    int32_t r[7];
    int16_t scale = -1;
    IsacDsp_Autocorr(r, x.data(), 480, 6, &scale);
    double energy = 0;
    for (int16_t v : x) {
      energy += double(v) * v;
    }
    EXPECT_GE(scale, c.min_shift) << c.level;
    EXPECT_LE(energy / std::pow(2.0, scale), 2147483647.0) << c.level;
    EXPECT_GT(energy / std::pow(2.0, scale), 2147483647.0 / 2 * (scale > 0)) << c.level;
    EXPECT_NEAR(energy / std::pow(2.0, scale), r[0], 1) << c.level;
  }
}

TEST(IsacLpcKernelsTest, SchurAndLevinsonAgreeWithTheReference) {
  for (double level : {50.0, 2000.0}) {
    const std::vector<int16_t> x = Coloured(480, level);
    int32_t r[13];
    int16_t scale;
    IsacDsp_Autocorr(r, x.data(), 480, 12, &scale);
    std::vector<double> rd(r, r + 13), k, a;
    ReferenceLevinson(rd, 12, k, a);

    int16_t schur[6];
    IsacDsp_Schur(r, 6, schur);
    int16_t poly[13], rc[12];
    EXPECT_EQ(1, IsacDsp_Levinson(r, poly, rc, 12));
    EXPECT_EQ(2048, poly[0]);
    // Schur's generators are 16-bit: once the first two coefficients have taken most of the
    // energy, the later ones keep about 8 bits.
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(k[i] * 32768, schur[i], i < 2 ? 40 : 200) << "Schur " << i << " at " << level;
    }
    for (int i = 0; i < 12; ++i) {
      EXPECT_NEAR(k[i] * 32768, rc[i], 8) << "Levinson rc " << i << " at " << level;
      EXPECT_NEAR(a[i + 1] * 2048, poly[i + 1], 2) << "Levinson poly " << i << " at " << level;
    }
    // Stepping the reflection coefficients back up gives the same polynomial (Q12).
    int16_t stepped[13];
    IsacDsp_ReflectionToPoly(rc, 12, stepped);
    EXPECT_EQ(4096, stepped[0]);
    for (int i = 1; i <= 12; ++i) {
      EXPECT_NEAR(2.0 * poly[i], stepped[i], 12) << "step-up " << i << " at " << level;
    }
  }
}

TEST(IsacLpcKernelsTest, UnstableCorrelationsStopTheRecursions) {
  // r[1] = r[0]: a reflection coefficient of -1.
  const int32_t r[7] = {1000000, 1000000, 999000, 998000, 997000, 996000, 995000};
  int16_t poly[7], rc[6];
  const int16_t result = IsacDsp_Levinson(r, poly, rc, 6);
  EXPECT_EQ(-1, result);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(0, rc[i]) << i;
  }
  int16_t schur[6];
  IsacDsp_Schur(r, 6, schur);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(0, schur[i]) << i;
  }
}

} // namespace
} // namespace webrtc
