// The deblocking kernels of each instruction set (arguments as for the dispatched operations):
// SSE2 for every edge at levels 0 and 1 and for vertical edges above, SSSE3 for horizontal
// edges from level 2. Stateless; any thread.
#pragma once

#include <cstdint>

namespace h264 {

void DeblockLumaVerticalSse2(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                             const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);
void DeblockLumaHorizontalSse2(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                               const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);
void DeblockChromaVerticalSse2(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                               const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);
void DeblockChromaHorizontalSse2(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                 const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);
// Both chroma planes at once: planes[0] Cb, planes[1] Cr.
void DeblockBothChromaVerticalSse2(uint8_t *const planes[2], int32_t stride, const uint8_t *alpha,
                                   const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);
void DeblockBothChromaHorizontalSse2(uint8_t *const planes[2], int32_t stride, const uint8_t *alpha,
                                     const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);
void DeblockLumaHorizontalSsse3(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);
void DeblockChromaHorizontalSsse3(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                  const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);

void DeblockBothChromaHorizontalSsse3(uint8_t *const planes[2], int32_t stride,
                                      const uint8_t *alpha, const uint8_t *beta, const uint8_t *tc0,
                                      const uint8_t *bs);

} // namespace h264
