/*
 * Compares the filter's measured gain with the gain its coefficients define, then checks that a
 * constant input dies away. DesignedGainDb evaluates the transfer function at one frequency, and
 * MeasuredGainDb sends a sine through a filter and compares power before and after.
 */
#include "audio/processing/high_pass_filter_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace webrtc {
namespace {

// The response the coefficients define: b (Q12) over 1 - a1 z^-1 - a2 z^-2 (a in Q12).
double DesignedGainDb(const int16_t *c, double frequency, int rate) {
  const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * frequency / rate);
  const std::complex<double> z2 = z1 * z1;
  // 4096 is one in Q12. At 0 Hz both delays are 1 and the wideband set gives 4012 - 8024 + 4012 =
  // 0, so DC is blocked.
  const std::complex<double> numerator =
      (double(c[0]) + double(c[1]) * z1 + double(c[2]) * z2) / 4096.0;
  const std::complex<double> denominator = 1.0 - c[3] / 4096.0 * z1 - c[4] / 4096.0 * z2;
  return 20 * std::log10(std::abs(numerator / denominator));
}

// Changes the filter's state, so the caller passes one at rest. The tone lasts two seconds and
// only the second one is measured, after the start-up transient.
double MeasuredGainDb(HighPassFilterState &filter, double frequency, int rate) {
  const int length = rate * 2;
  std::vector<int16_t> tone(length);
  for (int i = 0; i < length; ++i)
    tone[i] = static_cast<int16_t>(std::lround(10000 * std::sin(2 * M_PI * frequency * i / rate)));
  std::vector<int16_t> out = tone;
  for (int start = 0; start < length; start += rate / 100)
    filter.Process(out.data() + start, rate / 100);
  double in_power = 0, out_power = 0;
  for (int i = rate; i < length; ++i) {
    in_power += static_cast<double>(tone[i]) * tone[i];
    out_power += static_cast<double>(out[i]) * out[i];
  }
  return 10 * std::log10(out_power / in_power);
}

TEST(HighPassFilterStateTest, MeasuredResponseMatchesTheCoefficients) {
  struct Case {
    const char *name;
    int rate;
    bool alternative;
    const int16_t *coefficients;
  };
  // The 32 kHz case sets the alternative flag on purpose: it must have no effect away from 8000
  // Hz.
  const Case cases[] = {
      {"8 kHz", 8000, false, HighPassFilterState::kCoefficients8k},
      {"8 kHz alternative", 8000, true, HighPassFilterState::kCoefficients8kAlternative},
      {"16 kHz", 16000, false, HighPassFilterState::kCoefficientsWideband},
      {"32 kHz low band", 32000, true, HighPassFilterState::kCoefficientsWideband},
  };
  for (const Case &c : cases) {
    HighPassFilterState filter;
    filter.Initialize(c.rate, c.alternative);
    EXPECT_EQ(c.coefficients, filter.coefficients()) << c.name;
    // The 32 kHz module filters its 16 kHz low band.
    const int band_rate = c.rate == 32000 ? 16000 : c.rate;
    for (double frequency : {50.0, 100.0, 200.0, 500.0, 1000.0, 3000.0}) {
      // A new filter for each frequency keeps the tail of the previous tone out of the
      // measurement.
      HighPassFilterState fresh;
      fresh.Initialize(c.rate, c.alternative);
      const double designed = DesignedGainDb(c.coefficients, frequency, band_rate);
      EXPECT_NEAR(designed, MeasuredGainDb(fresh, frequency, band_rate), 0.3)
          << c.name << " " << frequency << " Hz";
      if (frequency == 50.0) {
        EXPECT_LT(designed, -11.0) << c.name;
        EXPECT_GT(designed, -19.5) << c.name;
      }
      if (frequency >= 500.0) {
        EXPECT_NEAR(0, designed, 0.8) << c.name << " flat at " << frequency << " Hz";
      }
    }
  }
}

TEST(HighPassFilterStateTest, StepDecaysToZero) {
  HighPassFilterState filter;
  filter.Initialize(16000, false);
  std::vector<int16_t> step(16000, 8000);
  for (int start = 0; start < 16000; start += 160)
    filter.Process(step.data() + start, 160);
  // The first output is 8000 * 4012 / 4096, about 7836, as no history counts yet.
  EXPECT_GT(step[0], 7000) << "the edge passes";
  // After half a second only a rounding remainder of 1 is allowed.
  for (int i = 8000; i < 16000; ++i)
    ASSERT_LE(std::abs(step[i]), 1) << "DC removed at sample " << i;
}

} // namespace
} // namespace webrtc
