#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "audio/codecs/isac/filter_banks.h"
#include "audio/codecs/isac/transform.h"

namespace webrtc {
namespace {

std::vector<int16_t> Tone(double frequency, double amplitude, int count, int rate = 16000) {
  std::vector<int16_t> samples(count);
  for (int n = 0; n < count; ++n) {
    samples[n] =
        static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * n / rate)));
  }
  return samples;
}

TEST(IsacFilterBankTest, InputHighPassKeepsDcOut) {
  int32_t state[2] = {0, 0};
  std::vector<int16_t> x(16000, 10000);
  IsacDsp_HighPass(x.data(), 16000, kIsacInputHighPass, state);
  EXPECT_GT(std::abs(x.front()), 5000);
  // About -32 dB at DC once settled, passing speech frequencies.
  EXPECT_LE(std::abs(x.back()), 300);
  std::vector<int16_t> tone = Tone(1000, 10000, 16000);
  IsacDsp_HighPass(tone.data(), 16000, kIsacInputHighPass, state);
  EXPECT_GT(*std::max_element(tone.begin() + 8000, tone.end()), 9500);
}

// The energy of `output` that a sinusoid at `frequency` explains, over the residual, in dB;
// and its amplitude.
std::pair<double, double> ToneFit(const std::vector<int16_t> &output, size_t from,
                                  double frequency) {
  double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0, yy = 0;
  for (size_t n = from; n < output.size(); ++n) {
    const double s = std::sin(2 * M_PI * frequency * n / 16000);
    const double c = std::cos(2 * M_PI * frequency * n / 16000);
    ss += s * s, sc += s * c, cc += c * c, ys += output[n] * s, yc += output[n] * c;
    yy += double(output[n]) * output[n];
  }
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det;
  const double b = (yc * ss - ys * sc) / det;
  const double fitted = a * ys + b * yc;
  return {10 * std::log10(fitted / std::max(yy - fitted, 1.0)), std::hypot(a, b)};
}

// Split -> combine, with the branches recovered as the decoder does (the odd-sample branch as
// low + high, the even-sample one as low - high), gives each tone back at its level: the two
// branches' all-pass pairs only add phase.
TEST(IsacFilterBankTest, SplitThenCombineReconstructsTones) {
  for (double frequency : {300.0, 1000.0, 3100.0, 5000.0, 7000.0}) {
    const std::vector<int16_t> input = Tone(frequency, 8000, 480 * 12);
    IsacAnalysisBankState analysis = {};
    IsacSynthesisBankState synthesis = {};
    std::vector<int16_t> output;
    for (size_t start = 0; start < input.size(); start += 480) {
      int16_t low[264], high[264], a[240], b[240], out[480];
      IsacDsp_SplitBands(input.data() + start, low, high, &analysis);
      for (int k = 0; k < 240; ++k) {
        a[k] = static_cast<int16_t>(low[k] + high[k]);
        b[k] = static_cast<int16_t>(low[k] - high[k]);
      }
      IsacDsp_CombineBands(a, b, out, &synthesis);
      output.insert(output.end(), out, out + 480);
    }
    const auto [snr, amplitude] = ToneFit(output, 1920, frequency);
    EXPECT_GT(snr, 35) << frequency;
    EXPECT_NEAR(8000, amplitude, 8000 * 0.06) << frequency;
  }
}

TEST(IsacFilterBankTest, DecimationPassesLowAndStopsHighFrequencies) {
  struct Case {
    double frequency;
    bool passes;
  };
  const Case cases[] = {{200, true}, {1000, true}, {3500, false}};
  for (const Case &c : cases) {
    const std::vector<int16_t> input = Tone(c.frequency, 8000, 2400, 8000);
    int32_t state[5] = {0, 0, 0, 0, 0};
    std::vector<int16_t> output;
    for (int start = 0; start < 2400; start += 240) {
      int16_t out[120];
      IsacDsp_DecimateByTwo(input.data() + start, state, out);
      output.insert(output.end(), out, out + 120);
    }
    double energy = 0;
    for (size_t n = 240; n < output.size(); ++n) {
      energy += double(output[n]) * output[n];
    }
    const double rms = std::sqrt(energy / (output.size() - 240));
    // The two branches add: a passing tone comes out at about twice its RMS.
    if (c.passes) {
      EXPECT_GT(rms, 8000 / std::sqrt(2.0) * 1.5) << c.frequency;
    } else {
      EXPECT_LT(rms, 8000 / std::sqrt(2.0) * 0.3) << c.frequency;
    }
  }
}

TEST(IsacTransformTest, FftMatchesTheDft) {
  std::mt19937 random(240);
  int16_t re[240], im[240];
  for (int n = 0; n < 240; ++n) {
    re[n] = static_cast<int16_t>(static_cast<int>(random() % 200) - 100);
    im[n] = static_cast<int16_t>(static_cast<int>(random() % 200) - 100);
  }
  int16_t fre[240], fim[240];
  std::copy(re, re + 240, fre);
  std::copy(im, im + 240, fim);
  IsacDsp_Fft240(fre, fim, -1);
  for (int k : {0, 1, 7, 119, 239}) {
    double sr = 0, si = 0;
    for (int n = 0; n < 240; ++n) {
      sr += re[n] * std::cos(2 * M_PI * k * n / 240) + im[n] * std::sin(2 * M_PI * k * n / 240);
      si += im[n] * std::cos(2 * M_PI * k * n / 240) - re[n] * std::sin(2 * M_PI * k * n / 240);
    }
    EXPECT_NEAR(sr, fre[k], 1.0) << k;
    EXPECT_NEAR(si, fim[k], 1.0) << k;
  }
  // Inverse (without 1/N) of the forward gives 240 times the input.
  IsacDsp_Fft240(fre, fim, 1);
  for (int n = 0; n < 240; n += 37) {
    EXPECT_NEAR(240.0 * re[n], fre[n], 240.0) << n;
  }
}

// The round trip's constants (16/sqrt(15) on the way in, 60/sqrt(15) on the way out, the
// halves combined twice) return the bands scaled by 128, in Q7.
TEST(IsacTransformTest, ForwardThenInverseReturnsTheBandsInQ7) {
  // Tones at two levels and loud noise; a pure low tone in both bands would concentrate the
  // block-scaled 7-bit input in one bin beyond 16 bits.
  struct Case {
    double amplitude;
    double f1, f2;
  };
  const Case cases[] = {{8000, 500, 1700}, {300, 2500, 6000}, {20000, 0, 0}};
  std::mt19937 random(7107);
  for (const Case &c : cases) {
    std::vector<int16_t> x = Tone(c.f1, c.amplitude, 240);
    std::vector<int16_t> y = Tone(c.f2, c.amplitude, 240);
    if (c.f1 == 0) {
      std::normal_distribution<double> noise(0, c.amplitude / 3);
      for (int n = 0; n < 240; ++n) {
        x[n] = static_cast<int16_t>(std::clamp(noise(random), -32768.0, 32767.0));
        y[n] = static_cast<int16_t>(std::clamp(noise(random), -32768.0, 32767.0));
      }
    }
    int16_t re[240], im[240];
    IsacDsp_TimeToSpectrum(x.data(), y.data(), re, im);
    int32_t x_back[240], y_back[240];
    IsacDsp_SpectrumToTime(re, im, x_back, y_back);
    double signal = 0, noise = 0;
    for (int n = 0; n < 240; ++n) {
      signal += double(x[n]) * x[n] + double(y[n]) * y[n];
      const double ex = x_back[n] / 128.0 - x[n];
      const double ey = y_back[n] / 128.0 - y[n];
      noise += ex * ex + ey * ey;
    }
    EXPECT_GT(10 * std::log10(signal / std::max(noise, 1e-9)), 25) << c.amplitude;
  }
}

} // namespace
} // namespace webrtc
