// The iSAC linear-prediction kernels: autocorrelation with its scaling shift, the Schur
// recursion for six reflection coefficients, Levinson-Durbin up to order 12 and the step-up
// from reflection coefficients to a polynomial and back. Integer arithmetic; pure functions.
#ifndef AUDIO_CODECS_ISAC_LPC_KERNELS_H_
#define AUDIO_CODECS_ISAC_LPC_KERNELS_H_

#include <cstdint>

namespace webrtc {

constexpr int kIsacMaxLpcOrder = 12;

// r[0..order]; r[0] is the energy; all are shifted right by *scale, the bits by which the
// energy exceeds 31 bits (0 when it fits).
void IsacDsp_Autocorr(int32_t *r, const int16_t *x, int16_t n, int16_t order, int16_t *scale);
// Six reflection coefficients (Q15) from r[0..6]; once a partial error exceeds the energy, the
// remaining coefficients are 0.
void IsacDsp_Schur(const int32_t *r, int16_t order, int16_t *rc);
// Polynomial (Q11, poly[0] = 2048) and reflection coefficients (Q15) of r[0..order]; 1, or -i
// when the i-th reflection coefficient's magnitude exceeds 32740 (outputs from i on are 0).
int16_t IsacDsp_Levinson(const int32_t *r, int16_t *poly, int16_t *rc, int16_t order);
// Step-up: reflection coefficients (Q15) to the polynomial (Q12, poly[0] = 4096).
void IsacDsp_ReflectionToPoly(const int16_t *rc, int16_t order, int16_t *poly);
// Step-down: the lower band's polynomial (Q11) or the upper band's (Q12) to reflection
// coefficients (Q15); every coefficient after the first is kept inside +-32736.
void IsacDsp_PolyToReflectionLow(const int16_t *poly, int16_t order, int16_t *rc);
void IsacDsp_PolyToReflectionHigh(const int16_t *poly, int16_t order, int16_t *rc);
// cth[i] = sqrt(2^30 - rc[i]^2) (Q15), the lattice filters' cosines; 32767 for rc = 0, 0 for
// rc = -32768.
void IsacDsp_ReflectionCosine(const int16_t *rc, int16_t order, int16_t *cth);

} // namespace webrtc

#endif // AUDIO_CODECS_ISAC_LPC_KERNELS_H_
