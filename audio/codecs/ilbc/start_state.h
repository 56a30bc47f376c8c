// The scalar-coded start state (RFC 3951 sections 3.5 and 4.2): 57/58 residual samples passed
// through an all-pass phase-dispersion filter made of the sub-block's synthesis filter, scaled
// by a 6-bit peak level and coded sample by sample with 3 bits in the perceptually weighted
// domain. Plain functions; any thread.
#ifndef AUDIO_CODECS_ILBC_START_STATE_H_
#define AUDIO_CODECS_ILBC_START_STATE_H_

#include "audio/codecs/ilbc/frame_shape.h"

namespace webrtc {
namespace ilbc {

// The decoder's reconstruction of `length` samples from the scale index and the sample indices
// with the synthesis filter `a` of the sub-block where the state begins.
void DecodeStartState(int scale_index, const int *indices, const float *a, int length, float *out);

// Codes `length` residual samples: `a` as above, `weight` the weighting filters of the state's
// two sub-blocks one after the other, the second taking over at sample `switch_at`.
void EncodeStartState(const float *residual, const float *a, const float *weight, int length,
                      int switch_at, int *scale_index, int *indices);

} // namespace ilbc
} // namespace webrtc

#endif // AUDIO_CODECS_ILBC_START_STATE_H_
