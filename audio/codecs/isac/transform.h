// The iSAC frequency transform: two 240-sample bands to 240 complex spectral values and back,
// over a 240-point complex DFT, in integer arithmetic with block scaling. Pure functions.
#ifndef AUDIO_CODECS_ISAC_TRANSFORM_H_
#define AUDIO_CODECS_ISAC_TRANSFORM_H_

#include <cstdint>

namespace webrtc {

// The 240-point complex DFT in place; direction -1 forward, +1 inverse without the 1/N.
void IsacDsp_Fft240(int16_t re[240], int16_t im[240], int16_t direction);
// x and y are the two bands (read only, though not const in the interface's shape).
void IsacDsp_TimeToSpectrum(int16_t x[240], int16_t y[240], int16_t re[240], int16_t im[240]);
// Back to the two bands, scaled by 128 (Q7).
void IsacDsp_SpectrumToTime(const int16_t re[240], const int16_t im[240], int32_t x[240],
                            int32_t y[240]);

} // namespace webrtc

#endif // AUDIO_CODECS_ISAC_TRANSFORM_H_
