#include "audio/codecs/isac/lpc_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// Step-up then step-down returns the reflection coefficients within the polynomial's
// rounding, in both bands' formats: the upper band's Q12 from the step-up itself, the lower
// band's Q11 from Levinson-Durbin.
TEST(IsacLpcKernelsTest, StepDownUndoesStepUp) {
  const std::vector<std::vector<int16_t>> sets = {
      {-20000, 12000, -8000, 4000, -2000, 1000},
      {25000, -15000, 9000, 3000, -12000, 6000, -4000, 2000, 1500, -1000, 800, -500},
      {32000, -20000, 10000, -5000, 2000, -1000}, // near the stability edge
  };
  for (const std::vector<int16_t> &rc : sets) {
    const int16_t order = static_cast<int16_t>(rc.size());
    int16_t poly[kIsacMaxLpcOrder + 1];
    IsacDsp_ReflectionToPoly(rc.data(), order, poly);
    int16_t back[kIsacMaxLpcOrder];
    IsacDsp_PolyToReflectionHigh(poly, order, back);
    for (int i = 0; i < order; ++i) {
      // The last coefficients are exact to the polynomial's 8 dropped bits; errors grow
      // towards the first, through 1 / (1 - k^2).
      EXPECT_NEAR(rc[i], back[i], 400) << "order " << order << " coefficient " << i;
    }
  }
  std::mt19937 random(9);
  std::normal_distribution<double> noise(0, 3000);
  for (int order : {6, 12}) {
    std::vector<int16_t> x(480);
    double y1 = 0, y2 = 0;
    for (int16_t &v : x) {
      const double y = 1.2 * y1 - 0.6 * y2 + noise(random);
      y2 = y1, y1 = y;
      v = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, y)));
    }
    int32_t r[kIsacMaxLpcOrder + 1];
    int16_t scale = 0;
    IsacDsp_Autocorr(r, x.data(), 480, static_cast<int16_t>(order), &scale);
    int16_t poly[kIsacMaxLpcOrder + 1];
    int16_t rc[kIsacMaxLpcOrder];
    ASSERT_EQ(1, IsacDsp_Levinson(r, poly, rc, static_cast<int16_t>(order)));
    int16_t back[kIsacMaxLpcOrder];
    IsacDsp_PolyToReflectionLow(poly, static_cast<int16_t>(order), back);
    for (int i = 0; i < order; ++i) {
      EXPECT_NEAR(rc[i], back[i], 200) << "order " << order << " coefficient " << i;
    }
  }
}

// A polynomial whose steps reach |k| = 1 gives bounded coefficients: later ones stay inside
// the limits, the first saturates to 16 bits.
TEST(IsacLpcKernelsTest, StepDownLimitsCoefficients) {
  const int16_t unstable[4] = {2048, 0, 0, 4000}; // Q11, last coefficient near 2
  int16_t rc[3];
  IsacDsp_PolyToReflectionLow(unstable, 3, rc);
  EXPECT_EQ(rc[2], 32767);
  for (int i = 0; i < 2; ++i) {
    EXPECT_LE(std::abs(rc[i]), 32736);
  }
  const int16_t edge[3] = {4096, 0, -4096}; // Q12, k = -1 exactly
  IsacDsp_PolyToReflectionHigh(edge, 2, rc);
  EXPECT_EQ(rc[1], -32768);
  EXPECT_LE(std::abs(rc[0]), 32764);
}

TEST(IsacLpcKernelsTest, ReflectionCosines) {
  const int16_t rc[] = {0, 16384, -16384, 32767, -32768, 23170};
  const int16_t expected[] = {32767, 28377, 28377, 255, 0, 23170};
  int16_t cth[6];
  IsacDsp_ReflectionCosine(rc, 6, cth);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(expected[i], cth[i]) << rc[i];
  }
}

} // namespace
} // namespace webrtc
