// The noise-shaped mu-law encoder: high-passes the input and codes it in 40-sample blocks,
// feeding back the filtered quantisation error so that the coding noise follows the recent
// signal's spectrum. Its output is plain G.711; one state per channel, used by one thread.
#ifndef AUDIO_CODECS_PCMU_ENCODER_H_
#define AUDIO_CODECS_PCMU_ENCODER_H_

#include <cstdint>

namespace webrtc {

constexpr int kPcmuBlockSamples = 40;

struct PcmuEncState {
  // Reconstruction of the last two coded blocks, older first: the shaping analysis reads it.
  int16_t window[2 * kPcmuBlockSamples];
  // Noise-feedback filter, Q12; shaping[0] stays 4096.
  int16_t shaping[5];
  // First reflection coefficient of the last successful analysis, Q15.
  int16_t k1;
  // The last four shaping errors, newest first.
  int16_t error[4];
  int16_t highpass_previous_input;
  int32_t highpass_accumulator; // Q14
  int16_t pending[kPcmuBlockSamples];
  int32_t pending_count;
};

// A fresh state, or null when it cannot be allocated.
PcmuEncState *PcmuEnc_Create();
// Back to the fresh contents; null is ignored.
void PcmuEnc_Init(PcmuEncState *state);
// Null is ignored.
void PcmuEnc_Free(PcmuEncState *state);
// Appends `count` samples; writes 40 code bytes at `codes` for every block completed (up to 39
// samples wait in the state). `law` 'u' codes mu-law, 'a' A-law; anything else mu-law without
// the quiet dead zone. A null state writes nothing.
void PcmuEnc_Encode(PcmuEncState *state, char law, const int16_t *samples, int32_t count,
                    uint8_t *codes);

} // namespace webrtc

#endif // AUDIO_CODECS_PCMU_ENCODER_H_
