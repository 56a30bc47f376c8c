#include "testing/test_signals.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>

namespace webrtc {
namespace test {
namespace {

constexpr double kPi = 3.14159265358979323846;

} // namespace

std::vector<int16_t> MakeSignal(const SignalMix &mix, int rate, double seconds) {
  std::mt19937 random(mix.seed);
  std::normal_distribution<double> noise(0.0, mix.noise_rms > 0 ? mix.noise_rms : 1.0);
  const size_t count = static_cast<size_t>(seconds * rate);
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / rate;
    double value = mix.tone_amplitude * std::sin(2 * kPi * mix.tone_hz * t);
    if (mix.noise_rms > 0)
      value += noise(random);
    if (mix.talker_amplitude > 0) {
      const double envelope = std::max(0.0, std::sin(2 * kPi * 4 * t));
      double voiced = 0;
      for (int k = 1; k <= 8 && 150.0 * k < rate / 2.0; ++k)
        voiced += std::sin(2 * kPi * 150.0 * k * t) / k;
      value += mix.talker_amplitude * envelope * voiced;
    }
    samples[i] = static_cast<int16_t>(std::lrint(std::min(32767.0, std::max(-32768.0, value))));
  }
  return samples;
}

std::vector<int16_t> Interleave(const std::vector<int16_t> &left,
                                const std::vector<int16_t> &right) {
  std::vector<int16_t> both(left.size() * 2);
  for (size_t i = 0; i < left.size(); ++i) {
    both[2 * i] = left[i];
    both[2 * i + 1] = right[i];
  }
  return both;
}

double PowerDb(const std::vector<int16_t> &samples, size_t begin, size_t end) {
  double energy = 0;
  for (size_t i = begin; i < end; ++i)
    energy += static_cast<double>(samples[i]) * samples[i];
  const double mean = energy / static_cast<double>(end - begin);
  return 10 * std::log10(std::max(mean, 1e-3) / (32768.0 * 32768.0));
}

double ToneAmplitude(const std::vector<int16_t> &samples, int start, int length, double frequency,
                     int rate) {
  std::complex<double> sum;
  for (int i = 0; i < length; ++i)
    sum +=
        static_cast<double>(samples[start + i]) * std::polar(1.0, -2 * kPi * frequency * i / rate);
  return std::abs(sum) * 2 / length;
}

} // namespace test
} // namespace webrtc
