// The power spectrum of an iSAC order-6 prediction polynomial at 120 frequencies
// pi (2i + 1) / 240, scaled by a gain, and its square root; the correlations of such a
// spectrum. Pure functions.
#ifndef AUDIO_CODECS_ISAC_SPECTRA_H_
#define AUDIO_CODECS_ISAC_SPECTRA_H_

#include <cstdint>

namespace webrtc {

// The correlations r[0..6] of a 120-bin power spectrum p (bins at pi (2i + 1) / 240), from
// its folded sums (p[i] + p[119 - i]) / 32 and differences / 32; sums saturate to 32 bits.
void IsacDsp_SpectrumCorrelation(const int32_t power[120], int32_t r[7]);
// ar: 7 coefficients, Q12. About 64 * gain * |A(e^jw)|^2 per frequency.
void IsacDsp_InvArSpectrum(const int16_t ar[7], int32_t gain, int32_t out[120]);
// The square roots of the same values.
void IsacDsp_RootInvArSpectrum(const int16_t ar[7], int32_t gain, uint16_t out[120]);

} // namespace webrtc

#endif // AUDIO_CODECS_ISAC_SPECTRA_H_
