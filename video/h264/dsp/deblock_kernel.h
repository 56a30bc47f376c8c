// The signatures the deblocking kernels share (arguments as for the dispatched operations).
#pragma once

#include <cstdint>

using DeblockKernel = void (*)(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                               const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);
using DeblockBothChromaKernel = void (*)(uint8_t *const planes[2], int32_t stride,
                                         const uint8_t *alpha, const uint8_t *beta,
                                         const uint8_t *tc0, const uint8_t *bs);
