/*
 * Converts between 32000 and 48000 Hz with polyphase FIR filters over a history kept between
 * calls. Each input sample is pushed first, and Filter then computes the outputs due at that
 * point.
 */
#include "audio/codecs/opus_resampler.h"

#include "audio/codecs/fixed_point.h"
#include "audio/codecs/opus_resampler_coefficients.h"

namespace webrtc {
namespace {

// Every sample is stored twice, one history length apart, so the window starting at index is
// contiguous and needs no wrap-around.
void Push(OpusResamplerState &state, int16_t sample) {
  state.history[state.index] = sample;
  state.history[state.index + kOpusResamplerHistory] = sample;
  state.index = state.index + 1 == kOpusResamplerHistory ? 0 : state.index + 1;
}

// One output from the window of `taps` samples at the oldest sample, weighted by every
// `step`-th coefficient of the prototype from `phase` on.
int16_t Filter(const OpusResamplerState &state, const int32_t *prototype, int phase, int step,
               int taps) {
  const int16_t *window = state.history + state.index;
  int64_t sum = 0;
  for (int i = 0; i < taps; ++i) {
    sum += int64_t{prototype[phase + step * i]} * window[i];
  }
  // Adding 16384 rounds the Q15 sum to nearest.
  return fixed_point::Sat16((sum + 16384) >> 15);
}

} // namespace

void OpusResampler_Up(OpusResamplerState *state, const int16_t *input, int count, int16_t *output) {
  for (int i = 0; i < count; i += 2) {
    Push(*state, input[i]);
    *output++ = Filter(*state, kUpsampleBy3Over2, 2, 3, 51);
    *output++ = Filter(*state, kUpsampleBy3Over2, 0, 3, 52);
    // An odd count is completed with a zero, so output always comes in threes.
    Push(*state, i + 1 < count ? input[i + 1] : 0);
    *output++ = Filter(*state, kUpsampleBy3Over2, 1, 3, 52);
  }
}

void OpusResampler_Down(OpusResamplerState *state, const int16_t *input, int count,
                        int16_t *output) {
  // One or two samples left over at the end are ignored and do not enter the history.
  for (int i = 0; i + 2 < count; i += 3) {
    Push(*state, input[i]);
    *output++ = Filter(*state, kDownsampleBy2Over3, 1, 2, 77);
    Push(*state, input[i + 1]);
    *output++ = Filter(*state, kDownsampleBy2Over3, 0, 2, 78);
    // The third sample yields no output but must enter the history for later ones.
    Push(*state, input[i + 2]);
  }
}

} // namespace webrtc
