// The seven-slot entry tables of the dispatched operations, slot i serving KernelLevel i. Each
// entry checks its arguments as the operation documents and runs its level's kernel. Constant.
#pragma once

#include <cstdint>

#include "video/h264/dsp/kernel_dispatch.h"
#include "video/h264/dsp/kernel_level.h"

using DeblockEntry = int32_t (*)(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                 const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);
using DeblockBothChromaEntry = int32_t (*)(uint8_t *const planes[2], int32_t stride,
                                           const uint8_t *alpha, const uint8_t *beta,
                                           const uint8_t *tc0, const uint8_t *bs);
using DcTransformEntry = int32_t (*)(int16_t *block, int32_t qp);
using Add4x4Entry = int32_t (*)(const uint8_t *pred, int16_t *coeffs, const int16_t *dc,
                                uint8_t *dst, int32_t pred_step, int32_t dst_step, int32_t qp,
                                int32_t ac);
using CopyEntry = int32_t (*)(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step);
using InterpEntry = int32_t (*)(const uint8_t *src, int32_t src_step, uint8_t *dst,
                                int32_t dst_step, int32_t dx, int32_t dy, BlockSize size);
using InterpPairEntry = int32_t (*)(const uint8_t *const src[2], int32_t src_step,
                                    uint8_t *const dst[2], int32_t dst_step, int32_t dx, int32_t dy,
                                    BlockSize size);
using HalfSampleEntry = int32_t (*)(const uint8_t *src, int32_t src_step, int32_t column_shift,
                                    int32_t row_shift, const HalfSampleBlocks &blocks,
                                    BlockSize size);

// These four tables share one signature. pixels points at the first sample of the macroblock,
// which is filtered in place with two alpha, two beta, sixteen tc0 and sixteen bS values. The
// extern is needed because a const array at namespace scope otherwise has internal linkage.
extern const DeblockEntry DeblockLumaVerticalEdgesEntries[kKernelLevelCount];
extern const DeblockEntry DeblockLumaHorizontalEdgesEntries[kKernelLevelCount];
extern const DeblockEntry DeblockChromaVerticalEdgesEntries[kKernelLevelCount];
extern const DeblockEntry DeblockChromaHorizontalEdgesEntries[kKernelLevelCount];
// Both planes share one stride and one set of thresholds, and the result must equal the one-plane
// entry run on each plane. A null array, or a null plane inside it, is rejected.
extern const DeblockBothChromaEntry DeblockBothChromaVerticalEdgesEntries[kKernelLevelCount];
extern const DeblockBothChromaEntry DeblockBothChromaHorizontalEdgesEntries[kKernelLevelCount];
// Works in place on 16 coefficients for luma and 4 for chroma. qp runs 0..51, and a null block is
// reported ahead of a bad qp.
extern const DcTransformEntry TransformDequantLumaDcEntries[kKernelLevelCount];
extern const DcTransformEntry TransformDequantChromaDcEntries[kKernelLevelCount];
// pred may be dst itself. dc may be null, but coeffs may then not be null, even with ac 0.
extern const Add4x4Entry DequantTransformAdd4x4Entries[kKernelLevelCount];
extern const CopyEntry CopyBlock8x8Entries[kKernelLevelCount];
extern const CopyEntry CopyBlock16x16Entries[kKernelLevelCount];
// dx and dy run 0..3 for luma and 0..7 for chroma. A width or height of 0 is accepted, a negative
// height is not.
extern const InterpEntry InterpolateLumaBlockEntries[kKernelLevelCount];
extern const InterpEntry InterpolateChromaBlockEntries[kKernelLevelCount];
extern const InterpPairEntry InterpolateChromaBlocksEntries[kKernelLevelCount];
extern const HalfSampleEntry InterpolateLumaHalfSamplesEntries[kKernelLevelCount];
