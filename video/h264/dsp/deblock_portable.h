// Deblocking kernels in plain C++, sample by sample as ITU-T H.264 8.7.2.3 and 8.7.2.4 give
// them. A segment whose bS is 4 takes the strong filter, on any edge.
#pragma once

#include <cstdint>

namespace h264 {

void DeblockLumaVerticalPortable(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                 const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);
void DeblockLumaHorizontalPortable(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                   const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);
void DeblockChromaVerticalPortable(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                   const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);
void DeblockChromaHorizontalPortable(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                     const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);

} // namespace h264
