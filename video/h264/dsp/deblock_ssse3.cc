// Built with SSSE3: the shared filter takes its absolute differences with one instruction.
#include "video/h264/dsp/deblock_kernels.h"
#include "video/h264/dsp/deblock_simd.h"

namespace h264 {

// Level 2 and up run the three horizontal-edge functions here in place of their SSE2 counterparts.
// Vertical edges have no SSSE3 build and stay with SSE2 at every level. Both builds must give the
// same samples, since the level may change between two calls.
void DeblockLumaHorizontalSsse3(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  LumaHorizontalEdges(pixels, stride, alpha, beta, tc0, bs);
}

void DeblockChromaHorizontalSsse3(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                  const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  ChromaHorizontalEdges(pixels, stride, alpha, beta, tc0, bs);
}

void DeblockBothChromaHorizontalSsse3(uint8_t *const planes[2], int32_t stride,
                                      const uint8_t *alpha, const uint8_t *beta, const uint8_t *tc0,
                                      const uint8_t *bs) {
  BothChromaHorizontalEdges(planes, stride, alpha, beta, tc0, bs);
}

} // namespace h264
