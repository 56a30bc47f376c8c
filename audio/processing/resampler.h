// Sample-rate conversion of 16-bit audio between rates whose ratio reduces to one of a fixed set
// (8, 11, 16, 22, 32, 44 and 48 kHz and their pairings), built from the signal-processing
// library's fixed stages. Synchronous use converts one buffer per call; asynchronous use takes
// any number of mono samples and hands converted samples out on demand. One resampler per
// stream, used by one thread at a time.
#ifndef AUDIO_PROCESSING_RESAMPLER_H_
#define AUDIO_PROCESSING_RESAMPLER_H_

#include <cstdint>
#include <memory>
#include <vector>

namespace webrtc {

enum ResamplerType : int {
  kResamplerSynchronous = 0x10,
  kResamplerAsynchronous = 0x11,
  kResamplerSynchronousStereo = 0x20,
  kResamplerAsynchronousStereo = 0x21,
  kResamplerInvalid = 0xFF,
};

class ResamplerStage;

class Resampler {
public:
  // A resampler, or null when the signal-processing library cannot be loaded.
  static std::unique_ptr<Resampler> Create();

  // Not configured (type kResamplerInvalid) until the first successful Reset.
  Resampler();
  ~Resampler();
  Resampler(const Resampler &) = delete;
  Resampler &operator=(const Resampler &) = delete;

  // Configures for `in_hz` to `out_hz` with one of the types above and clears all filter memory
  // and held samples; 0, or -1 (type becomes kResamplerInvalid) for a ratio it cannot convert.
  int Reset(int in_hz, int out_hz, int type);
  // Reset only when the rates in kHz or the type changed (44100 and 44000 count as the same).
  int ResetIfNeeded(int in_hz, int out_hz, int type);
  // Synchronous types: converts `in_length` samples (interleaved for stereo) into at most
  // `max_out`; 0 with the count in `out_length`, or -1 with nothing written when the length does
  // not meet the conversion's block rule or the room is too small.
  int Push(const int16_t *in, int in_length, int16_t *out, int max_out, int &out_length);
  // Asynchronous mono only: takes any number of samples and converts every whole 10 ms block.
  int Insert(const int16_t *in, int length);
  // Removes `length` converted samples; -1 with nothing removed when fewer are held.
  int Pull(int16_t *out, int length);

  int type() const { return type_; }
  // Converted samples held for Pull.
  int available() const { return static_cast<int>(output_.size()); }

private:
  int PushMono(const int16_t *in, int in_length, int16_t *out, int max_out, int &out_length);
  // The output count for `in_length` input samples, or -1 when the block rule fails.
  int OutputCount(int in_length) const;
  void ConvertOntoOutput(const int16_t *in, int length);

  int type_ = kResamplerInvalid;
  int in_khz_ = 0;
  int out_khz_ = 0;
  int mode_ = 0;
  int input_multiple_ = 1;
  std::vector<std::unique_ptr<ResamplerStage>> stages_;
  // Asynchronous use: input short of a 10 ms block, and converted samples not yet pulled.
  std::vector<int16_t> input_;
  std::vector<int16_t> output_;
  std::unique_ptr<Resampler> left_;
  std::unique_ptr<Resampler> right_;
};

// The 10 ms block conversion the coding and decoding modules use; keeps its filters across
// calls while the rates and channels stay the same.
class ACMResampler {
public:
  // Converts rate / 100 samples a channel (interleaved); the output samples a channel (at most
  // 480), or -1. Equal rates copy.
  int Resample10Msec(const int16_t *in, int in_rate_hz, int16_t *out, int out_rate_hz,
                     int channels);

private:
  Resampler resampler_;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_RESAMPLER_H_
