// A speech-like test input for the codec suites: six harmonics of a fundamental, falling as 1/h.
// Test threads.
#ifndef AUDIO_CODECS_SPEECHISH_TEST_SUPPORT_H_
#define AUDIO_CODECS_SPEECHISH_TEST_SUPPORT_H_

#include <cmath>
#include <cstdint>
#include <vector>

namespace webrtc {
namespace test {

// `count` samples at `rate`, at amplitude 6000; with `syllables`, under a 4 Hz envelope from 0.2
// to 1.
inline std::vector<int16_t> Speechish(int rate, int count, double fundamental_hz, bool syllables) {
  std::vector<int16_t> samples(count);
  for (int n = 0; n < count; ++n) {
    const double t = double(n) / rate;
    double value = 0;
    for (int h = 1; h <= 6; ++h) {
      value += std::sin(2 * M_PI * fundamental_hz * h * t) / h;
    }
    const double envelope = syllables ? 0.6 + 0.4 * std::sin(2 * M_PI * 4 * t) : 1.0;
    samples[n] = static_cast<int16_t>(6000 * value * envelope);
  }
  return samples;
}

} // namespace test
} // namespace webrtc

#endif // AUDIO_CODECS_SPEECHISH_TEST_SUPPORT_H_
