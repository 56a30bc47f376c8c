// In-loop deblocking of one macroblock right after it is coded (ITU-T H.264 8.7 with both filter
// offsets 0): boundary strengths from the macroblock's type, coefficients and vectors against
// its left and top neighbours, sample filtering through the decoder's kernels, so the encoder's
// reference equals the decoder's picture. The slice's thread.
#ifndef VIDEO_H264_ENCODER_SW_H264_DEBLOCK_H_
#define VIDEO_H264_ENCODER_SW_H264_DEBLOCK_H_

#include <cstdint>

#include "video/h264/encoder/sw_h264_layer.h"

// Strengths of the macroblock's edges: bytes 4e + s vertical edge e (0 the left one), segment s,
// then 16 + 4e + s horizontal. The caller says whether the left and top edges are filtered.
void SwH264ComputeBoundaryStrength(const SwH264Layer *layer, bool filter_left, bool filter_top,
                                   uint8_t strengths[32]);
// Filters the macroblock at the layer's position with its QP and records what the next
// macroblocks' strengths need.
void SwH264DeblockMacroblock(SwH264Layer *layer, int32_t qp, bool filter_left, bool filter_top);

#endif // VIDEO_H264_ENCODER_SW_H264_DEBLOCK_H_
