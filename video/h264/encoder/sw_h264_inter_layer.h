// Inter-layer prediction of the enhancement layer: base-mode macroblocks of its intra pictures
// take their prediction from the base layer's reconstruction, enlarged by the standard's
// Intra_Base resampling, and have their own deblocking strengths. The slice's thread.
#ifndef VIDEO_H264_ENCODER_SW_H264_INTER_LAYER_H_
#define VIDEO_H264_ENCODER_SW_H264_INTER_LAYER_H_

#include <cstdint>

#include "video/h264/encoder/sw_h264_layer.h"

// Whether the layer's current macroblock is coded in base mode: an I slice of the enhancement
// layer (nal_type 20) with inter-layer prediction.
bool SwH264UsesBaseMode(const SwH264Layer *layer, int32_t nal_type);

// The upsampled base layer at the macroblock: luma into pred_best (16 wide), Cb and Cr into
// columns 0-7 and 8-15 of pred_work. Computed per macroblock from the base layer's
// reconstruction, so the reference slots stay as they are until the picture is stored.
void SwH264PredictBaseMode(SwH264Layer *layer);

// Strengths of a base-mode macroblock (layout of SwH264ComputeBoundaryStrength): inner edges 1
// where a block on either side has coefficients, else 0; the filtered macroblock edges 4, as
// every base-mode macroblock counts as intra there.
void SwH264BaseModeStrength(const SwH264Layer *layer, bool filter_left, bool filter_top,
                            uint8_t strengths[32]);

#endif // VIDEO_H264_ENCODER_SW_H264_INTER_LAYER_H_
