// The power spectrum of an iSAC order-6 prediction polynomial at 120 frequencies
// pi (2i + 1) / 240, scaled by a gain, and its square root. Pure functions.
#ifndef AUDIO_CODECS_ISAC_SPECTRA_H_
#define AUDIO_CODECS_ISAC_SPECTRA_H_

#include <cstdint>

namespace webrtc {

// ar: 7 coefficients, Q12. About 64 * gain * |A(e^jw)|^2 per frequency.
void IsacDsp_InvArSpectrum(const int16_t ar[7], int32_t gain, int32_t out[120]);
// The square roots of the same values.
void IsacDsp_RootInvArSpectrum(const int16_t ar[7], int32_t gain, uint16_t out[120]);

} // namespace webrtc

#endif // AUDIO_CODECS_ISAC_SPECTRA_H_
