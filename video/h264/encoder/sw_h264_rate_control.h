// Rate control of one layer: a per-picture bit target and QP from a table of bits per macroblock
// and QP corrected by what earlier pictures cost, a leaky buffer of buffer_bytes paid back with
// filler data, and an optional QP nudge after every macroblock. Frame steps on the encoder
// thread; the macroblock step on the thread that codes the slice, on its own copy.
#ifndef VIDEO_H264_ENCODER_SW_H264_RATE_CONTROL_H_
#define VIDEO_H264_ENCODER_SW_H264_RATE_CONTROL_H_

#include <cstdint>

#include "video/h264/encoder/sw_h264_layer.h"

// The kind of a picture: intra, from a slot other than the last stored one's, or from that one,
// stored or not.
SwH264PictureKind SwH264PictureKindOf(bool intra, bool other_ref, bool stored);
// Sets the picture's target, the planned buffer level and the picture's QP.
void SwH264RateControlFrameStart(SwH264Layer *layer, SwH264PictureKind kind);
// After a macroblock, with mb_rate_control.
void SwH264RateControlMbUpdate(SwH264Layer *layer);
// Updates the model and the buffer; may append a filler data NAL unit.
void SwH264RateControlFrameDone(SwH264Layer *layer, SwH264PictureKind kind, bool skipped);
// Clamps qp to the picture's limits and, when it changes, rebuilds the quantisation records.
void SwH264SetQp(SwH264Layer *layer, int32_t qp);

#endif // VIDEO_H264_ENCODER_SW_H264_RATE_CONTROL_H_
