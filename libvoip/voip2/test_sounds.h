// WAV bytes and tone measurements for the sound tests. Test thread only.
#ifndef LIBVOIP_VOIP2_TEST_SOUNDS_H_
#define LIBVOIP_VOIP2_TEST_SOUNDS_H_

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace voip2 {

// Writes the lowest byte first: 1000 in two bytes becomes E8 03. `bytes` may be at most 4, the
// width of `value`.
inline void PutLe(std::string *out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The size is passed apart from the body, so a test can also build a chunk whose header disagrees
// with its content. `id` has to be four characters, and no padding is added after an odd body.
inline std::string Chunk(const std::string &id, const std::string &body, uint32_t size) {
  std::string out = id;
  PutLe(&out, size, 4);
  return out + body;
}

// The 16-byte format body. Mono, 8000 Hz and 16 bits give 16000 bytes per second and 2 bytes per
// frame.
inline std::string FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  std::string body;
  PutLe(&body, tag, 2);
  PutLe(&body, channels, 2);
  PutLe(&body, rate, 4);
  PutLe(&body, rate * channels * bits / 8, 4);
  PutLe(&body, channels * bits / 8, 2);
  PutLe(&body, bits, 2);
  return body;
}

inline std::string Riff(const std::string &chunks) {
  std::string out = "RIFF";
  // The size counts "WAVE" and the chunks, but not "RIFF" or the size field itself, hence the 4.
  PutLe(&out, static_cast<uint32_t>(chunks.size() + 4), 4);
  return out + "WAVE" + chunks;
}

inline std::string SampleBytes(const std::vector<int16_t> &samples) {
  std::string out;
  for (int16_t s : samples)
    PutLe(&out, static_cast<uint16_t>(s), 2);
  return out;
}

// `frames` frames of a sine of `hz` at `rate`, the same in every channel.
inline std::vector<int16_t> Tone(double hz, int rate, int channels, size_t frames,
                                 double amplitude = 8000) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < frames; ++i) {
    const auto v =
        static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    for (int c = 0; c < channels; ++c)
      out.push_back(v);
  }
  return out;
}

// The data size is frames * channels * 2: 800 stereo frames take 3200 bytes.
inline std::string ToneWav(double hz, int rate, int channels, size_t frames) {
  return Riff(Chunk("fmt ", FmtBody(1, channels, rate, 16), 16) +
              Chunk("data", SampleBytes(Tone(hz, rate, channels, frames)),
                    static_cast<uint32_t>(frames * channels * 2)));
}

// The frequency of the strongest of the candidate tones 100..4000 Hz in 10 Hz steps (Goertzel).
inline double DominantFrequency(const std::vector<int16_t> &samples, int rate) {
  // Starting below zero lets the first candidate win on silent or empty input, which therefore
  // answers 100.
  double best_hz = 0, best_power = -1;
  for (double hz = 100; hz <= 4000; hz += 10) {
    const double k = 2 * std::cos(2 * M_PI * hz / rate);
    double s1 = 0, s2 = 0;
    for (int16_t x : samples) {
      const double s0 = x + k * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    // The squared magnitude follows from the last two filter values alone, so the tone's phase
    // does not matter.
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    if (power > best_power) {
      best_power = power;
      best_hz = hz;
    }
  }
  return best_hz;
}

inline double Rms(const std::vector<int16_t> &samples) {
  double sum = 0;
  for (int16_t x : samples)
    sum += double(x) * x;
  // Empty input answers 0 instead of dividing by zero.
  return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

} // namespace voip2

#endif // LIBVOIP_VOIP2_TEST_SOUNDS_H_
