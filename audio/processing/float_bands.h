// One channel's bands of a capture or far-end buffer as float samples in the int16 range, for
// the cores that work on floats; written back rounded and held to int16. Used on the stack under
// the module's lock.
#ifndef AUDIO_PROCESSING_FLOAT_BANDS_H_
#define AUDIO_PROCESSING_FLOAT_BANDS_H_

#include <cstddef>

#include "audio/processing/audio_buffer.h"

namespace webrtc {

class FloatBands {
public:
  // Reads channel `channel`'s low band and, when the buffer is split, its high band.
  FloatBands(AudioBuffer *audio, int channel);

  // The band arrays, low band first (the cores read and write them in place).
  const float *const *bands() const { return band_pointers_; }
  float *const *mutable_bands() { return band_pointers_; }
  size_t num_bands() const { return num_bands_; }
  // Writes the bands back into the buffer's channel.
  void WriteBack() const;

private:
  AudioBuffer *const audio_;
  const int channel_;
  const size_t num_bands_;
  const int samples_;
  float low_[AudioBuffer::kMaxSplitSamples];
  float high_[AudioBuffer::kMaxSplitSamples];
  float *band_pointers_[2];
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_FLOAT_BANDS_H_
