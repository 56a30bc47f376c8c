// The decoder's sample kernels, reached by name: each operation runs the entry of the current
// KernelLevel. Stateless; callable from any thread at once.
#pragma once

#include <cstdint>

// Results of every operation. On a rejection nothing is read or written.
enum KernelResult : int32_t {
  kKernelOk = 0,
  kKernelNullPointer = -8,
  kKernelQpOutOfRange = -11,
  kKernelOffsetOutOfRange = -5,
  kKernelUnsupportedSize = -6,
};

// Size of an interpolated block, in samples.
struct BlockSize {
  int32_t width;
  int32_t height;
};

// In-loop deblocking of one macroblock (ITU-T H.264 8.7.2.3 and 8.7.2.4). alpha and beta hold
// the macroblock edge's threshold in [0] and the internal edges' in [1]; bS holds 16 bytes, byte
// 4e + s for edge e, segment s; tC0 holds 16 bytes laid out as bS for luma, 8 for chroma (bytes
// 0..3 edge 0, 4..7 the internal edge). The chroma operations read bS bytes 0..3 and 8..11.
int32_t DeblockLumaVerticalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                 const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);
int32_t DeblockLumaHorizontalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                   const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);
int32_t DeblockChromaVerticalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                   const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);
int32_t DeblockChromaHorizontalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                     const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);
// The chroma operations on Cb (planes[0]) and Cr (planes[1]) at once, which share their
// thresholds and strengths; each plane as the one-plane operation filters it.
int32_t DeblockBothChromaVerticalEdges(uint8_t *const planes[2], int32_t stride,
                                       const uint8_t *alpha, const uint8_t *beta,
                                       const uint8_t *tc0, const uint8_t *bs);
int32_t DeblockBothChromaHorizontalEdges(uint8_t *const planes[2], int32_t stride,
                                         const uint8_t *alpha, const uint8_t *beta,
                                         const uint8_t *tc0, const uint8_t *bs);

// Intra 16x16 luma DC (8.5.10): 16 values in raster order, transformed and scaled in place.
int32_t TransformDequantLumaDc(int16_t *block, int32_t qp);
// 4:2:0 chroma DC (8.5.11): 4 values, transformed and scaled in place.
int32_t TransformDequantChromaDc(int16_t *block, int32_t qpc);

// Scales and inverse transforms one 4x4 block (8.5.12) and adds it to pred, clipped, into dst.
// coeffs: 16 values in raster order, left holding the residual when ac is nonzero. dc, when not
// null, is the already scaled DC that replaces coeffs[0]; with ac 0 only the DC is used and
// coeffs may be null. pred and dst may be the same block.
int32_t DequantTransformAdd4x4(const uint8_t *pred, int16_t *coeffs, const int16_t *dc,
                               uint8_t *dst, int32_t pred_step, int32_t dst_step, int32_t qp,
                               int32_t ac);

int32_t CopyBlock8x8(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step);
int32_t CopyBlock16x16(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step);

// Luma prediction of one partition (8.4.2.2.1): src is the integer sample at the block's
// top-left, dx and dy the quarter-sample fractions 0..3. Reads rows -2..height+2 and columns
// -2..width+2 around src. Widths 0, 4, 8, ..., 28 and heights 0, 4, 8, ... are served.
int32_t InterpolateLumaBlock(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step,
                             int32_t dx, int32_t dy, BlockSize size);
// Where the three half-sample blocks around a full-sample position go, each dst_step apart.
struct HalfSampleBlocks {
  uint8_t *horizontal;
  uint8_t *vertical;
  uint8_t *centre;
  int32_t dst_step;
};
// The three half-sample predictions a motion search refines from, in one pass over the source:
// horizontal is InterpolateLumaBlock's (dx 2, dy 0) block at src + column_shift, vertical the
// (0, 2) block at src + row_shift * src_step, centre the (2, 2) block at both shifts. The shifts
// are 0 or -1; widths 4, 8 and 16 and heights 0 to 16 in steps of 4 are served.
int32_t InterpolateLumaHalfSamples(const uint8_t *src, int32_t src_step, int32_t column_shift,
                                   int32_t row_shift, const HalfSampleBlocks &blocks,
                                   BlockSize size);
// Chroma prediction (8.4.2.2.2, 4:2:0): dx and dy are eighth-sample fractions 0..7. Reads
// (width + 1) x (height + 1) samples from src. Widths 0, 2, ..., 14 and even heights are served.
int32_t InterpolateChromaBlock(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step,
                               int32_t dx, int32_t dy, BlockSize size);
// InterpolateChromaBlock of both chroma planes at one vector: src[0] into dst[0], src[1] into
// dst[1], the arguments checked once.
int32_t InterpolateChromaBlocks(const uint8_t *const src[2], int32_t src_step,
                                uint8_t *const dst[2], int32_t dst_step, int32_t dx, int32_t dy,
                                BlockSize size);
