/*
 * Copies one channel's bands into the object's own float arrays on construction and puts them back
 * when WriteBack is called; without that call the edits never reach the buffer.
 */
#include "audio/processing/float_bands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace webrtc {
namespace {

void ToFloat(const int16_t *in, int samples, float *out) { std::copy(in, in + samples, out); }

void ToInt16(const float *in, int samples, int16_t *out) {
  // Clamping comes first so that the cast cannot overflow: 40000 gives 32767, and 1.5 rounds to 2.
  for (int i = 0; i < samples; ++i)
    out[i] = static_cast<int16_t>(std::lround(std::clamp(in[i], -32768.0f, 32767.0f)));
}

} // namespace

FloatBands::FloatBands(AudioBuffer *audio, int channel)
    : audio_(audio), channel_(channel), num_bands_(audio->is_split() ? 2 : 1),
      samples_(audio->samples_per_split_channel()), band_pointers_{low_, high_} {
  ToFloat(audio->low_pass_split_data(channel), samples_, low_);
  // high_ stays unset for an unsplit buffer, so users must go by num_bands().
  if (num_bands_ == 2)
    ToFloat(audio->high_pass_split_data(channel), samples_, high_);
}

void FloatBands::WriteBack() const {
  ToInt16(low_, samples_, audio_->low_pass_split_data(channel_));
  if (num_bands_ == 2)
    ToInt16(high_, samples_, audio_->high_pass_split_data(channel_));
}

} // namespace webrtc
