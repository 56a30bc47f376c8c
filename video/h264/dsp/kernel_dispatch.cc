/*
 * Forwards each public sample operation to the entry that matches the current kernel level. A call
 * reads KernelLevel once through Level(), uses it as the index into that operation's table and
 * returns the entry's KernelResult unchanged. Argument checks live in the entries, so no pointer,
 * range or size is tested here. The shared state is the level alone, which has to lie in 0 to
 * kKernelLevelCount - 1, because it is not tested before it indexes a table.
 */
#include "video/h264/dsp/kernel_dispatch.h"

#include "video/h264/dsp/kernel_entries.h"

namespace {

// Every level gives the same output, so a selection running meanwhile changes nothing a caller
// can see: a relaxed load is enough.
int32_t Level() { return KernelLevel.load(std::memory_order_relaxed); }

} // namespace

int32_t DeblockLumaVerticalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                 const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  // The level is read anew per call, so the vertical and horizontal passes of one macroblock may
  // run different builds if a selection falls between them. That works only while the builds agree
  // on every sample.
  return DeblockLumaVerticalEdgesEntries[Level()](pixels, stride, alpha, beta, tc0, bs);
}

int32_t DeblockLumaHorizontalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                   const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  return DeblockLumaHorizontalEdgesEntries[Level()](pixels, stride, alpha, beta, tc0, bs);
}

int32_t DeblockChromaVerticalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                   const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  return DeblockChromaVerticalEdgesEntries[Level()](pixels, stride, alpha, beta, tc0, bs);
}

int32_t DeblockChromaHorizontalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                     const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  return DeblockChromaHorizontalEdgesEntries[Level()](pixels, stride, alpha, beta, tc0, bs);
}

int32_t DeblockBothChromaVerticalEdges(uint8_t *const planes[2], int32_t stride,
                                       const uint8_t *alpha, const uint8_t *beta,
                                       const uint8_t *tc0, const uint8_t *bs) {
  // One lookup covers both planes, so Cb and Cr of a call run the same build.
  return DeblockBothChromaVerticalEdgesEntries[Level()](planes, stride, alpha, beta, tc0, bs);
}

int32_t DeblockBothChromaHorizontalEdges(uint8_t *const planes[2], int32_t stride,
                                         const uint8_t *alpha, const uint8_t *beta,
                                         const uint8_t *tc0, const uint8_t *bs) {
  return DeblockBothChromaHorizontalEdgesEntries[Level()](planes, stride, alpha, beta, tc0, bs);
}

int32_t TransformDequantLumaDc(int16_t *block, int32_t qp) {
  return TransformDequantLumaDcEntries[Level()](block, qp);
}

int32_t TransformDequantChromaDc(int16_t *block, int32_t qpc) {
  return TransformDequantChromaDcEntries[Level()](block, qpc);
}

int32_t DequantTransformAdd4x4(const uint8_t *pred, int16_t *coeffs, const int16_t *dc,
                               uint8_t *dst, int32_t pred_step, int32_t dst_step, int32_t qp,
                               int32_t ac) {
  // coeffs and dc go on even when null; the entry decides from ac whether that combination is
  // allowed.
  return DequantTransformAdd4x4Entries[Level()](pred, coeffs, dc, dst, pred_step, dst_step, qp, ac);
}

int32_t CopyBlock8x8(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step) {
  return CopyBlock8x8Entries[Level()](src, src_step, dst, dst_step);
}

int32_t CopyBlock16x16(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step) {
  return CopyBlock16x16Entries[Level()](src, src_step, dst, dst_step);
}

int32_t InterpolateLumaBlock(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step,
                             int32_t dx, int32_t dy, BlockSize size) {
  // The size may span several kernel tiles. The entry does the cutting, so the whole block runs at
  // the level read here.
  return InterpolateLumaBlockEntries[Level()](src, src_step, dst, dst_step, dx, dy, size);
}

int32_t InterpolateChromaBlocks(const uint8_t *const src[2], int32_t src_step,
                                uint8_t *const dst[2], int32_t dst_step, int32_t dx, int32_t dy,
                                BlockSize size) {
  return InterpolateChromaBlocksEntries[Level()](src, src_step, dst, dst_step, dx, dy, size);
}

int32_t InterpolateLumaHalfSamples(const uint8_t *src, int32_t src_step, int32_t column_shift,
                                   int32_t row_shift, const HalfSampleBlocks &blocks,
                                   BlockSize size) {
  // blocks is only borrowed for the call: the entry copies its pointers and step into the kernel's
  // parameter record.
  return InterpolateLumaHalfSamplesEntries[Level()](src, src_step, column_shift, row_shift, blocks,
                                                    size);
}

int32_t InterpolateChromaBlock(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step,
                               int32_t dx, int32_t dy, BlockSize size) {
  return InterpolateChromaBlockEntries[Level()](src, src_step, dst, dst_step, dx, dy, size);
}
