// Line spectral frequencies of the iLBC codec (RFC 3951 sections 3.2.3 to 3.2.7 and 4.1): the
// conversions to and from LPC coefficients, the split vector quantiser, the stability check
// both sides run on quantised vectors, and the interpolation to one filter per sub-block. LSFs
// are in radians, increasing. Plain functions; any thread.
#ifndef AUDIO_CODECS_ILBC_LSF_H_
#define AUDIO_CODECS_ILBC_LSF_H_

#include "audio/codecs/ilbc/frame_shape.h"

namespace webrtc {
namespace ilbc {

// a[0..10] of the filter whose LSFs are `lsf` (kLpcOrder values).
void LsfToLpc(const float *lsf, float *a);
// The LSFs of a minimum-phase filter a[0..10]; false (and `lsf` untouched) when the roots could
// not all be found.
bool LpcToLsf(const float *a, float *lsf);

// Nearest codebook vector of each split: three indices and the quantised LSFs.
void QuantizeLsf(const float *lsf, int *indices, float *quantized);
void DequantizeLsf(const int *indices, float *lsf);

// Moves neighbours apart that come closer than about 50 Hz and keeps each LSF but the last
// within 0.01 .. 3.14, on `vectors` consecutive vectors, as the decoder does.
void StabilizeLsf(float *lsf, int vectors);

// One LPC filter per sub-block from the previous frame's last LSF vector and this frame's
// `shape.lsf_vectors` vectors; filters[s * kLpcLength ...]. When `expand` is not zero each
// filter is bandwidth-expanded by that factor.
void SubBlockFilters(const FrameShape &shape, const float *previous, const float *current,
                     float expand, float *filters);

} // namespace ilbc
} // namespace webrtc

#endif // AUDIO_CODECS_ILBC_LSF_H_
