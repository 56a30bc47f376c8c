// The base-mode path of a two-layer stream: the last picture the base layer's state decoded,
// enlarged into the enhancement picture's buffer before its base-mode macroblocks take their
// prediction from there. Decoder thread.
#ifndef VIDEO_H264_DECODER_BASE_LAYER_PREDICTION_H_
#define VIDEO_H264_DECODER_BASE_LAYER_PREDICTION_H_

#include "video/h264/decoder/macroblock_record.h"
#include "video/h264/decoder/parameter_sets.h"

struct DecoderState;

// Fills the whole macroblock area of `picture` (a sequence `sps`) from the base layer's last
// decoded picture; leaves it as it is when the base layer has none.
void UpsampleBaseLayerPicture(const DecoderState &base, const SequenceParameterSet &sps,
                              const CurrentPicture &picture);

#endif // VIDEO_H264_DECODER_BASE_LAYER_PREDICTION_H_
