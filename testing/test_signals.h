// Test signals and their measures for the audio suites: seeded tones, white noise and a
// speech-like talker, levels in dB. Test threads.
#ifndef TESTING_TEST_SIGNALS_H_
#define TESTING_TEST_SIGNALS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace webrtc {
namespace test {

// The sum of what is asked for, `seconds` long at `rate`, clipped to int16.
struct SignalMix {
  double tone_hz = 0;
  double tone_amplitude = 0;
  double noise_rms = 0;
  // Harmonics of 150 Hz (falling as 1/k) under a 4 Hz syllable envelope.
  double talker_amplitude = 0;
  uint32_t seed = 1;
};
std::vector<int16_t> MakeSignal(const SignalMix &mix, int rate, double seconds);

inline SignalMix Talker(double amplitude, uint32_t seed = 1) {
  SignalMix mix;
  mix.talker_amplitude = amplitude;
  mix.seed = seed;
  return mix;
}
inline SignalMix Noise(double rms, uint32_t seed = 1) {
  SignalMix mix;
  mix.noise_rms = rms;
  mix.seed = seed;
  return mix;
}

// Interleaves two channels of equal length.
std::vector<int16_t> Interleave(const std::vector<int16_t> &left,
                                const std::vector<int16_t> &right);

// Mean power in dB relative to a full-scale square wave, over samples [begin, end).
double PowerDb(const std::vector<int16_t> &samples, size_t begin, size_t end);

// The amplitude of one frequency over samples [start, start + length) (one DFT bin).
double ToneAmplitude(const std::vector<int16_t> &samples, int start, int length, double frequency,
                     int rate);

} // namespace test
} // namespace webrtc

#endif // TESTING_TEST_SIGNALS_H_
