// The iSAC normalised lattice filters that apply the spectral envelope: the encoder's MA
// (whitening) pre-filter and the decoder's AR post-filter, its exact inverse. Each frame is six
// sub-frames of 40 samples with their own reflection coefficients and gain.
#ifndef AUDIO_CODECS_ISAC_LATTICE_H_
#define AUDIO_CODECS_ISAC_LATTICE_H_

#include <cstdint>

namespace webrtc {

constexpr int kIsacLatticeSubframes = 6;
constexpr int kIsacLatticeSubframeLength = 40;

// rc: six rows of `order` reflection coefficients (Q15), one per sub-frame; gains: the
// sub-frames' envelope gains (Q17) in pairs (lower band, upper band); band 0 takes the lower,
// 1 the upper. state: the backward values B_0..B_order of the last sample. 240 samples.
void IsacDsp_LatticeMa(int16_t order, int32_t *state, const int16_t *in, const int16_t *rc,
                       const int32_t gains[12], int16_t band, int16_t *out);
void IsacDsp_LatticeAr(int16_t order, int16_t *state, const int32_t *in, const int16_t *rc,
                       const int32_t gains[12], int16_t band, int16_t *out);

} // namespace webrtc

#endif // AUDIO_CODECS_ISAC_LATTICE_H_
