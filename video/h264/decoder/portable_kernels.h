// Level-0 sample kernels of the decoder (ITU-T H.264 8.4.2.2, 8.5, 8.7), in the shape of the
// processor-dispatched kernel entries so that the decoder can move onto those unchanged.
// Stateless; any thread.
#ifndef VIDEO_H264_DECODER_PORTABLE_KERNELS_H_
#define VIDEO_H264_DECODER_PORTABLE_KERNELS_H_

#include <cstdint>

enum KernelResult : int32_t {
  kKernelOk = 0,
  kKernelNullPointer = -8,
  kKernelQpOutOfRange = -11,
  kKernelOffsetOutOfRange = -5,
  kKernelUnsupportedSize = -6,
};

struct BlockSize {
  int32_t width;
  int32_t height;
};

// alpha and beta: [0] the macroblock edge, [1] the inner edges. bs: byte 4e + s for edge e,
// segment s. Luma tc0 is laid out as bs; chroma tc0 holds bytes 0..3 for edge 0 and 4..7 for
// the inner edge, and chroma reads bs bytes 0..3 and 8..11.
int32_t DeblockLumaVerticalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                 const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);
int32_t DeblockLumaHorizontalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                   const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);
int32_t DeblockChromaVerticalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                   const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);
int32_t DeblockChromaHorizontalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                     const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs);

// 16 luma DC values (raster order) or 4 chroma DC values, transformed and scaled in place.
int32_t TransformDequantLumaDc(int16_t *block, int32_t qp);
int32_t TransformDequantChromaDc(int16_t *block, int32_t qpc);

// Scales and inverse transforms one 4x4 block and adds it to pred into dst. dc, when given, is
// the scaled DC that replaces coeffs[0]; with ac 0 coeffs may be null.
int32_t DequantTransformAdd4x4(const uint8_t *pred, int16_t *coeffs, const int16_t *dc,
                               uint8_t *dst, int32_t pred_step, int32_t dst_step, int32_t qp,
                               int32_t ac);

int32_t CopyBlock8x8(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step);
int32_t CopyBlock16x16(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step);

// dx, dy quarter-sample fractions 0..3; reads rows -2..height+2 and columns -2..width+2.
int32_t InterpolateLumaBlock(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step,
                             int32_t dx, int32_t dy, BlockSize size);
// dx, dy eighth-sample fractions 0..7; reads (width + 1) x (height + 1) samples.
int32_t InterpolateChromaBlock(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step,
                               int32_t dx, int32_t dy, BlockSize size);

#endif // VIDEO_H264_DECODER_PORTABLE_KERNELS_H_
