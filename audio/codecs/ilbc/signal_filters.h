// The filters the iLBC encoder and decoder share: the LPC analysis (all-zero) and synthesis
// (all-pole) filters with the state they carry between sub-blocks, the in-place all-pole filter
// that reads its history from the samples before the block, bandwidth expansion, and the
// high-pass biquads of the encoder's input and the decoder's output. Used on the codec's thread.
#ifndef AUDIO_CODECS_ILBC_SIGNAL_FILTERS_H_
#define AUDIO_CODECS_ILBC_SIGNAL_FILTERS_H_

#include "audio/codecs/ilbc/frame_shape.h"

namespace webrtc {
namespace ilbc {

// out[n] = sum_k a[k] * in[n - k], the samples before `in` taken from `memory` (the last
// kLpcOrder inputs of the previous call, oldest first), which is then updated.
void AnalysisFilter(const float *in, const float *a, int length, float *out, float *memory);

// In place, signal[n] -= sum_{k>=1} a[k] * signal[n - k], with `memory` (the last kLpcOrder
// outputs, oldest first) before the block; `memory` is then updated.
void SynthesisFilter(float *signal, const float *a, int length, float *memory);

// In place like SynthesisFilter, but signal[-kLpcOrder .. -1] hold the history.
void AllPoleInPlace(float *signal, const float *a, int length);

// out[n] = sum_k b[k] * in[n - k] with in[-kLpcOrder .. -1] the history; then AllPoleInPlace on
// `out`, whose out[-kLpcOrder .. -1] hold that section's history.
void ZeroPoleFilter(const float *in, const float *b, const float *a, int length, float *out);

// out[k] = in[k] * factor^k.
void BandwidthExpand(const float *in, float factor, float *out);

// A second-order section y = (b0 x + b1 x1 + b2 x2) - a1 y1 - a2 y2 with its state.
class HighPassFilter {
public:
  HighPassFilter(const float *zeros, const float *poles) : zeros_(zeros), poles_(poles) {}
  void Reset() { x1_ = x2_ = y1_ = y2_ = 0; }
  void Process(const float *in, int length, float *out);

private:
  const float *zeros_;
  const float *poles_;
  float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

} // namespace ilbc
} // namespace webrtc

#endif // AUDIO_CODECS_ILBC_SIGNAL_FILTERS_H_
