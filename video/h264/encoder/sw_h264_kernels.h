// The encoder's sample kernels (SSE2): SADs, averaging, block copies, the intra 4x4 decision,
// and the thin entries to the decoder's dispatched operations whose layout and rounding the
// encoder shares. "16-wide" buffers have rows 16 bytes apart. Stateless; any thread.
#ifndef VIDEO_H264_ENCODER_SW_H264_KERNELS_H_
#define VIDEO_H264_ENCODER_SW_H264_KERNELS_H_

#include <cstdint>

// SAD of a 16x16 block (picture stride) against a 16-wide block; quads gets the four 8x8 SADs
// (top-left, top-right, bottom-left, bottom-right).
int32_t SwH264Sad16x16(const uint8_t *block, int32_t stride, const uint8_t *block16,
                       int32_t quads[4]);
// SAD of a w x h block (16 or 8 each) against a 16-wide block.
int32_t SwH264SadBlock(const uint8_t *block, int32_t stride, const uint8_t *block16, int32_t w,
                       int32_t h);
// SAD of the average (a + b + 1) >> 1 of two 16-wide w x h blocks (16 or 8 each) against a
// 16-wide block, without forming the average.
int32_t SwH264SadAverage(const uint8_t *a16, const uint8_t *b16, const uint8_t *block16, int32_t w,
                         int32_t h);
// (a + b + 1) >> 1 over a w x h area of 16-wide blocks (w 8 or 16).
void SwH264Average(const uint8_t *a16, const uint8_t *b16, uint8_t *dst16, int32_t w, int32_t h);
// Copies a w x h block (w 8 or 16).
void SwH264CopyBlock(uint8_t *dst, int32_t dst_stride, const uint8_t *src, int32_t src_stride,
                     int32_t w, int32_t h);
// Copies the w x h visible part and repeats the last column and then the last row up to size.
void SwH264CopyBlockPadded(uint8_t *dst, int32_t dst_stride, const uint8_t *src, int32_t src_stride,
                           int32_t w, int32_t h, int32_t size);

// Intra 16x16 and chroma prediction into a 16-wide block from the neighbour edges (contiguous
// samples; null when the neighbour is not available). Luma modes: 0 vertical, 1 horizontal,
// 2 and above DC. Chroma (Cb in columns 0-7, Cr in 8-15; left holds Cb's 8 samples then Cr's,
// top likewise): 0 the standard's per-4x4 DC, 1 horizontal, 2 vertical. The mode's edges must
// be present.
void SwH264PredictIntra16(uint8_t *dst16, const uint8_t *left, const uint8_t *top, int32_t mode);
void SwH264PredictIntraChroma(uint8_t *dst16, const uint8_t *left, const uint8_t *top,
                              int32_t mode);
// (sum + n / 2) >> log2 n over the available edges of 1 << log2_size samples each, 128 when none.
int32_t SwH264EdgeDc(const uint8_t *left, const uint8_t *top, int32_t log2_size);

// Intra 4x4 decision for the block at dst, whose neighbours lie around it at dst_stride (left
// column, top row with four top-right samples, top-left corner): tries every direction the
// availability (the decoder's kAvail* bits) allows, in the order DC, vertical,
// diagonal-down-left, vertical-left, horizontal, horizontal-up, diagonal-down-right,
// horizontal-down, vertical-right; a direction costs its SAD against source16 plus `penalty`
// unless it is the predicted one, and a later one wins only when strictly cheaper. Writes the
// winner's prediction at dst and returns (cost << 4) + mode. dst must be 4-byte aligned.
int32_t SwH264Intra4Decide(const uint8_t *source16, uint8_t *dst, int32_t dst_stride,
                           uint32_t availability, int32_t predicted_mode, int32_t penalty);

// Thin entries to the decoder's operations.
void SwH264InterpolateLuma(const uint8_t *ref, int32_t stride, uint8_t *dst16, int32_t w, int32_t h,
                           int32_t dx, int32_t dy);
// The horizontal, vertical and centre half samples beside the full sample at ref, on the sides
// x_side and y_side (+1 or -1), into three 16-wide blocks.
void SwH264InterpolateHalfSamples(const uint8_t *ref, int32_t stride, int32_t x_side,
                                  int32_t y_side, uint8_t *horizontal16, uint8_t *vertical16,
                                  uint8_t *centre16, int32_t w, int32_t h);
// Cb and Cr at one vector: ref[p] into the 16-wide dst16[p].
void SwH264InterpolateChroma(const uint8_t *const ref[2], int32_t stride, uint8_t *const dst16[2],
                             int32_t w, int32_t h, int32_t dx, int32_t dy);

#endif // VIDEO_H264_ENCODER_SW_H264_KERNELS_H_
