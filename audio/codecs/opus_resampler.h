// The 3/2 and 2/3 polyphase resamplers between 32000 and 48000 Hz behind which the Opus
// interface serves 32000 Hz callers. Each direction keeps its own history; one thread.
#ifndef AUDIO_CODECS_OPUS_RESAMPLER_H_
#define AUDIO_CODECS_OPUS_RESAMPLER_H_

#include <cstdint>

namespace webrtc {

constexpr int kOpusResamplerHistory = 155;

// The last 155 input samples, written at the same index in both halves so that every window
// (it starts at the oldest sample) reads contiguously.
struct OpusResamplerState {
  int16_t history[2 * kOpusResamplerHistory];
  int32_t index;
};

// 32000 -> 48000 Hz: `count` samples (a last odd sample is taken with a zero after it) give
// 3 * ceil(count / 2) samples.
void OpusResampler_Up(OpusResamplerState *state, const int16_t *input, int count, int16_t *output);
// 48000 -> 32000 Hz: `count` samples (a multiple of 3) give 2 * count / 3 samples.
void OpusResampler_Down(OpusResamplerState *state, const int16_t *input, int count,
                        int16_t *output);

} // namespace webrtc

#endif // AUDIO_CODECS_OPUS_RESAMPLER_H_
