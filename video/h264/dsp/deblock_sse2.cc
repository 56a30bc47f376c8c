/*
 * Gives the shared deblocking filters the plain functions that serve as SSE2 builds. Each one
 * hands its arguments on unchanged and tests none of them: the null checks sit in the entries of
 * kernel_entries.cc, which take these functions as template arguments. The vertical-edge functions
 * serve every kernel level, the horizontal-edge ones levels 0 and 1.
 */
#include "video/h264/dsp/deblock_kernels.h"
#include "video/h264/dsp/deblock_simd.h"

namespace h264 {

void DeblockLumaVerticalSse2(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                             const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  LumaVerticalEdges(pixels, stride, alpha, beta, tc0, bs);
}

void DeblockLumaHorizontalSse2(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                               const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  LumaHorizontalEdges(pixels, stride, alpha, beta, tc0, bs);
}

void DeblockChromaVerticalSse2(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                               const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  ChromaVerticalEdges(pixels, stride, alpha, beta, tc0, bs);
}

void DeblockChromaHorizontalSse2(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                 const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  ChromaHorizontalEdges(pixels, stride, alpha, beta, tc0, bs);
}

// One stride, one set of thresholds and one set of strengths apply to both planes, so the two must
// share the same row distance.
void DeblockBothChromaVerticalSse2(uint8_t *const planes[2], int32_t stride, const uint8_t *alpha,
                                   const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  BothChromaVerticalEdges(planes, stride, alpha, beta, tc0, bs);
}

void DeblockBothChromaHorizontalSse2(uint8_t *const planes[2], int32_t stride, const uint8_t *alpha,
                                     const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  BothChromaHorizontalEdges(planes, stride, alpha, beta, tc0, bs);
}

} // namespace h264
