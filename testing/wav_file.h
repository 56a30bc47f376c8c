// WAV test media written and read without the code under test: tones to feed a device, and the
// samples of a file a device wrote. Test threads only.
#ifndef TESTING_WAV_FILE_H_
#define TESTING_WAV_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace testing_media {

struct WavContent {
  int sample_rate = 0;
  int channels = 0;
  std::vector<int16_t> samples; // interleaved
};

// A sine tone of `frequency` Hz and `amplitude` in every channel; false when it cannot be
// written.
bool WriteToneWav(const std::string &path, int sample_rate, int channels, double frequency,
                  int amplitude, int duration_ms);
// A canonical 16-bit PCM file of the given format and interleaved samples.
bool WriteWav(const std::string &path, int sample_rate, int channels,
              const std::vector<int16_t> &samples);
// False when the file is not a 16-bit PCM RIFF/WAVE.
bool ReadWav(const std::string &path, WavContent &content);

// Power of one frequency in mono samples (Goertzel), normalised by the sample count.
double GoertzelPower(const int16_t *samples, size_t count, double frequency, int sample_rate);
// The frequency among `candidates` with the most power.
double DominantFrequency(const std::vector<int16_t> &samples, int sample_rate,
                         const std::vector<double> &candidates);

// Breaks in a sine tone of `frequency` (gaps, repeats, jumps) between the first and the last
// sample louder than `threshold`: the places where a sample leaves the sine recurrence
// x[n+1] = 2 cos(w) x[n] - x[n-1] by more than `threshold`.
size_t ToneBreaks(const std::vector<int16_t> &samples, int sample_rate, double frequency,
                  int threshold);
// Samples above `threshold` in magnitude.
size_t LoudSamples(const std::vector<int16_t> &samples, int threshold);
// The `window` samples with the most energy, the windows tried starting every `step` samples.
std::vector<int16_t> LoudestWindow(const std::vector<int16_t> &samples, size_t window, size_t step);

} // namespace testing_media

#endif // TESTING_WAV_FILE_H_
