// Analysis, mode decision and coding of one macroblock: P_Skip, the inter partitions with motion
// search, intra 16x16 and intra 4x4, chosen by SAD-based costs with table-driven rate terms; then
// the residual, the syntax, the neighbour stores and the in-loop deblocking. The slice's thread.
#ifndef VIDEO_H264_ENCODER_SW_H264_MACROBLOCK_H_
#define VIDEO_H264_ENCODER_SW_H264_MACROBLOCK_H_

#include <cstdint>

#include "video/h264/encoder/sw_h264_layer.h"

// Codes the macroblock at the layer's position; nal_type 0 or 20.
void SwH264EncodeMacroblock(SwH264Layer *layer, int32_t nal_type);

// 0 vertical, 1 horizontal or 2 DC from nine samples of the 16-wide source block.
int32_t SwH264GuessIntra16Mode(const uint8_t *source16, uint32_t avail, int32_t qp);
// Updates the running small- and large-motion vectors with the macroblock's first vector, taken
// back to one picture's distance.
void SwH264UpdateGlobalMv(SwH264Layer *layer, uint32_t v);
// Before a picture: its distance to the reference in slot 0 and, when that lies far back, the
// motion over the distance estimated around the running vectors. The encoder thread.
void SwH264StartMotion(SwH264Layer *layer, int32_t distance);

#endif // VIDEO_H264_ENCODER_SW_H264_MACROBLOCK_H_
