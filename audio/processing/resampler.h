// Sample-rate conversion of interleaved 16-bit blocks. One resampler per stream, used on one
// audio thread.
#ifndef AUDIO_PROCESSING_RESAMPLER_H_
#define AUDIO_PROCESSING_RESAMPLER_H_

#include <cstdint>

namespace webrtc {

enum ResamplerType { kResamplerSynchronous = 1, kResamplerSynchronousStereo = 3 };

class Resampler {
public:
  virtual ~Resampler() = default;
  // Reconfigures only when something changed; 0, or -1 for rates it cannot convert.
  virtual int ResetIfNeeded(int input_rate_hz, int output_rate_hz, ResamplerType type) = 0;
  // Converts `length` interleaved samples; 0 with the output count in `out_length`, or -1.
  virtual int Push(const int16_t *samples, int length, int16_t *out, int max_length,
                   int &out_length) = 0;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_RESAMPLER_H_
