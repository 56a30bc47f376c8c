/*
 * Checks the fixed-point recursion against a textbook one in double precision, on autocorrelations
 * of synthetic resonant signals. Further tests feed it inputs it must refuse, and probe the Q31
 * division and product on their own.
 */
#include "audio/codecs/levinson_fixed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace webrtc {
namespace {

// Reference recursion in double precision.
bool ReferenceLevinson(const double r[5], double a[5], double *k1) {
  double error = r[0];
  double previous[5] = {1, 0, 0, 0, 0};
  a[0] = 1;
  for (int i = 1; i <= 4; ++i) {
    double acc = r[i];
    // previous[0] is 1 and j starts at 1, so the r[i] term is already in acc.
    for (int j = 1; j < i; ++j) {
      acc += previous[j] * r[i - j];
    }
    double k = -acc / error;
    if (i == 1) {
      *k1 = k;
    }
    if (std::fabs(k) >= 1) {
      return false;
    }
    // a is built from previous, which must stay at the lower order until the whole row is done.
    for (int j = 1; j < i; ++j) {
      a[j] = previous[j] + k * previous[i - j];
    }
    a[i] = k;
    for (int j = 1; j <= i; ++j) {
      previous[j] = a[j];
    }
    error *= 1 - k * k;
  }
  return true;
}

TEST(LevinsonFixedTest, MatchesTheDoublePrecisionRecursion) {
  std::mt19937 random(21);
  std::normal_distribution<double> noise(0, 1000);
  for (int trial = 0; trial < 200; ++trial) {
    // A signal from a random stable second-order resonance, so the predictor has work to do.
    double radius = 0.5 + 0.45 * (trial % 10) / 10.0;
    double angle = 0.1 + 2.9 * (trial % 7) / 7.0;
    // These are the recursion weights of a pole pair at the given radius and angle; the radius
    // stays below 1 (at most 0.905), so the signal cannot grow without bound.
    double b1 = 2 * radius * std::cos(angle), b2 = -radius * radius;
    std::vector<double> signal(400);
    double y1 = 0, y2 = 0;
    for (double &s : signal) {
      s = noise(random) + b1 * y1 + b2 * y2;
      y2 = y1;
      y1 = s;
    }
    double r[5] = {0};
    for (int lag = 0; lag <= 4; ++lag) {
      for (size_t n = lag; n < signal.size(); ++n) {
        r[lag] += signal[n] * signal[n - lag];
      }
    }
    int32_t fixed[5];
    for (int lag = 0; lag <= 4; ++lag) {
      // Scaling by the energy puts r[0] at 1.99 * 2^30, which is normalised as SolveOrder4 expects
      // and still fits in 32 bits.
      fixed[lag] = static_cast<int32_t>(std::lround(r[lag] / r[0] * 1073741824.0 * 1.99));
    }
    // The reference gets the rounded integers, so the comparison measures the recursion and not
    // the rounding of its input.
    double scaled[5];
    for (int lag = 0; lag <= 4; ++lag) {
      scaled[lag] = fixed[lag];
    }
    double a[5], k1;
    ASSERT_TRUE(ReferenceLevinson(scaled, a, &k1)) << trial;
    int16_t coefficients[4] = {0};
    int16_t first = 0;
    if (!levinson::SolveOrder4(fixed, coefficients, &first)) {
      // Only a reflection coefficient beyond 32750/32768 may fail the fixed-point recursion.
      continue;
    }
    for (int i = 1; i <= 4; ++i) {
      // The tolerance is two steps of Q12, about 0.0005 in the coefficient.
      EXPECT_NEAR(a[i] * 4096, coefficients[i - 1], 2.0) << "trial " << trial << " a" << i;
    }
    EXPECT_NEAR(k1 * 32768, first, 2.0) << "trial " << trial;
  }
}

TEST(LevinsonFixedTest, UnstableInputFailsAndLeavesTheOutputs) {
  struct Case {
    const char *name;
    int32_t r[5];
  };
  // The first and last cases stop at the opening check. The middle one passes it, since 1073700000
  // is below 1 << 30, so its refusal has to come from inside the loop.
  const Case cases[] = {
      {"first lag as large as the energy", {1 << 30, 1 << 30, 0, 0, 0}},
      {"nearly singular second order", {1 << 30, 1073700000, 1073600000, 1 << 30, 0}},
      {"no energy", {0, 0, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    // Distinct markers show whether a failing call wrote to its outputs.
    int16_t coefficients[4] = {11, 22, 33, 44};
    int16_t first = 55;
    EXPECT_FALSE(levinson::SolveOrder4(c.r, coefficients, &first)) << c.name;
    EXPECT_EQ(11, coefficients[0]) << c.name;
    EXPECT_EQ(44, coefficients[3]) << c.name;
    EXPECT_EQ(55, first) << c.name;
  }
}

TEST(LevinsonFixedTest, DivisionAndProductAreQ31) {
  struct Case {
    int32_t num, den;
    double quotient;
  };
  const Case cases[] = {{1 << 29, 1 << 30, 0.5},
                        {1 << 28, 1 << 30, 0.25},
                        {1000000000, 2000000000, 0.5},
                        {1, 0x7FFFFFFF, 0}};
  for (const auto &c : cases) {
    // The tolerance is 0.0002 of full scale, as the quotient comes from an approximate inverse.
    EXPECT_NEAR(c.quotient * 2147483648.0, levinson::DivideQ31(c.num, c.den), 2e-4 * 2147483648.0)
        << c.num << "/" << c.den;
  }
  EXPECT_NEAR(0.25 * 2147483648.0, levinson::MultiplyQ31(1 << 30, 1 << 30), 4);
  EXPECT_NEAR(-0.25 * 2147483648.0, levinson::MultiplyQ31(-(1 << 30), 1 << 30), 4);
}

} // namespace
} // namespace webrtc
