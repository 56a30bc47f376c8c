#include "audio/processing/spectral_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "audio/processing/spectral_leveller.h"
#include "audio/processing/spectral_shaping.h"
#include "testing/test_signals.h"

namespace webrtc {
namespace {

constexpr int kHop = SpectralTransform::kHop;
constexpr int kBins = SpectralTransform::kBins;

std::vector<int16_t> Tone(double frequency, int rate, int length, double amplitude) {
  std::vector<int16_t> samples(length);
  for (int i = 0; i < length; ++i)
    samples[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * frequency * i / rate));
  return samples;
}

std::vector<int16_t> AnalyseAndSynthesise(const std::vector<int16_t> &input, float factor) {
  SpectralTransform transform;
  transform.SetPitchFactor(factor);
  std::vector<int16_t> output(input.size());
  for (size_t start = 0; start + kHop <= input.size(); start += kHop) {
    transform.AnalyzeHop(input.data() + start);
    const int16_t *hop = transform.SynthesizeHop();
    std::copy(hop, hop + kHop, output.begin() + start);
  }
  return output;
}

using test::ToneAmplitude;

// The analysis grid is 2047/2048 of the synthesis grid, which smears the phase of high
// partials a little within a frame: the level holds everywhere, the waveform closely for low
// partials.
TEST(SpectralTransformTest, FactorOneGivesTheInputBackAtUnitGain896SamplesLate) {
  struct Case {
    double frequency;
    double error_db;
  };
  for (const Case &c : {Case{200, -30}, Case{1000, -15}, Case{3000, -8}}) {
    const std::vector<int16_t> input = Tone(c.frequency, 16000, 16000, 10000);
    const std::vector<int16_t> output = AnalyseAndSynthesise(input, 1.0f);
    const double gain = ToneAmplitude(output, 4000, 8000, c.frequency, 16000) /
                        ToneAmplitude(input, 4000, 8000, c.frequency, 16000);
    EXPECT_NEAR(0, 20 * std::log10(gain), 0.5) << c.frequency << " Hz";
    double error = 0, power = 0;
    for (int i = 4000; i < 15000; ++i) {
      const double expected = input[i - 896];
      error += (output[i] - expected) * (output[i] - expected);
      power += expected * expected;
    }
    EXPECT_LT(10 * std::log10(error / power), c.error_db) << c.frequency << " Hz";
  }
}

TEST(SpectralTransformTest, FactorOneDelaysAClickBy896Samples) {
  std::vector<int16_t> input(8192, 0);
  input[4000] = 20000;
  const std::vector<int16_t> output = AnalyseAndSynthesise(input, 1.0f);
  const auto loudest = std::max_element(
      output.begin(), output.end(), [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); });
  EXPECT_EQ(4896, loudest - output.begin());
  EXPECT_GT(*loudest, 15000) << "the click keeps most of its height";
}

TEST(SpectralTransformTest, FactorTwoDoublesATonesFrequency) {
  const std::vector<int16_t> input = Tone(500, 16000, 32000, 8000);
  const std::vector<int16_t> output = AnalyseAndSynthesise(input, 2.0f);
  const double doubled = ToneAmplitude(output, 16000, 8000, 1000, 16000);
  const double original = ToneAmplitude(output, 16000, 8000, 500, 16000);
  EXPECT_GT(doubled, 1000);
  EXPECT_GT(doubled, 10 * original);
}

TEST(SpectralTransformTest, FactorHalfClearsTheUpperHalfOfTheBins) {
  SpectralTransform transform;
  transform.SetPitchFactor(0.5f);
  std::vector<int16_t> noise(8 * kHop);
  uint32_t state = 3;
  for (int16_t &s : noise) {
    state = state * 1103515245u + 12345u;
    s = static_cast<int16_t>(state >> 18);
  }
  std::complex<float> *spectrum = nullptr;
  for (int start = 0; start < 8 * kHop; start += kHop)
    spectrum = transform.AnalyzeHop(noise.data() + start);
  int live_below = 0;
  for (int k = 1; k < 256; ++k)
    live_below += std::abs(spectrum[k]) > 0;
  EXPECT_GT(live_below, 200);
  for (int k = 256; k < kBins; ++k)
    ASSERT_EQ(0.0f, std::abs(spectrum[k])) << "bin " << k;
  EXPECT_EQ(0.0f, std::abs(spectrum[0])) << "bin 0 has no phase and goes silent";
}

TEST(SpectralShapingTest, ClearBandsAtSixteenKilohertz) {
  std::vector<std::complex<float>> spectrum(kBins, {1, 1});
  ClearBands(spectrum.data(), 300, 3500, 16000);
  for (int k = 0; k < kBins; ++k)
    EXPECT_EQ(k >= 20 && k <= 224, std::abs(spectrum[k]) > 0) << "bin " << k;
}

TEST(SpectralShapingTest, DeEsserBalancesTheBandsDownToATenth) {
  struct Case {
    const char *name;
    float high_amplitude;
    float expected_high_gain;
  };
  // At 16 kHz the split is bin 51; one bin of amplitude 1 below it, one at bin 300 above.
  const Case cases[] = {
      {"equal energies left alone", 1, 1},
      {"less above left alone", 0.5f, 1},
      {"four times the energy above: halved", 2, 0.5f},
      {"a hundred times the amplitude: a tenth", 100, 0.1f},
  };
  for (const Case &c : cases) {
    std::vector<std::complex<float>> spectrum(kBins);
    spectrum[10] = 1;
    spectrum[300] = c.high_amplitude;
    DeEss(spectrum.data(), 16000);
    EXPECT_NEAR(c.high_amplitude * c.expected_high_gain, spectrum[300].real(), 1e-4) << c.name;
    const float t = 10.0f / 51;
    const float low_gain = c.expected_high_gain == 1 ? 1 : t * c.expected_high_gain + (1 - t);
    EXPECT_NEAR(low_gain, spectrum[10].real(), 1e-4) << c.name;
  }
}

TEST(SpectralLevellerTest, SilenceLeavesTheTrackersAlone) {
  const std::vector<int16_t> voice = Tone(700, 16000, 40 * kHop, 3000);
  const std::vector<int16_t> silence(20 * kHop, 0);
  SpectralTransform transform;
  SpectralLeveller with_silence, without;
  for (int start = 0; start < 40 * kHop; start += kHop) {
    const std::complex<float> *spectrum = transform.AnalyzeHop(voice.data() + start);
    with_silence.Analyze(spectrum, 3000);
    without.Analyze(spectrum, 3000);
  }
  SpectralTransform quiet;
  for (int start = 0; start < 20 * kHop; start += kHop)
    with_silence.Analyze(quiet.AnalyzeHop(silence.data() + start), 0);
  std::vector<std::complex<float>> a(kBins, {1, 0}), b(kBins, {1, 0});
  with_silence.Apply(a.data());
  without.Apply(b.data());
  EXPECT_EQ(a[100], b[100]);
}

} // namespace
} // namespace webrtc
