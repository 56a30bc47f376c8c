// NAL framing (start code, header byte, trailing bits, emulation prevention written in place)
// and the parameter sets, prefix NAL unit and slice header of one layer or slice context.
// Encoder thread, or the slice's worker.
#ifndef VIDEO_H264_ENCODER_SW_H264_HEADERS_H_
#define VIDEO_H264_ENCODER_SW_H264_HEADERS_H_

#include <cstdint>

#include "video/h264/encoder/sw_h264_layer.h"

// Starts a NAL unit at the end of the layer's output.
void SwH264NalStart(SwH264Layer *layer, uint8_t header_byte);
// Ends it: trailing bits, escaping, callback, output length. A unit that does not fit marks the
// output as overflowed and adds nothing.
void SwH264NalFinish(SwH264Layer *layer);

// level_idc for the layer's size, buffer and reference count.
int32_t SwH264ChooseLevel(const SwH264Layer *layer);
void SwH264WriteSps(SwH264Layer *layer, int32_t profile);
void SwH264WritePps(SwH264Layer *layer, int32_t layer_index);
// Writes the slice header (and the prefix NAL unit before a base-layer slice) and leaves the
// slice NAL unit open; resets the per-column stores for the new slice.
void SwH264WriteSliceHeader(SwH264Layer *layer, int32_t frame_type, int32_t ref_slot,
                            int32_t store_slot, int32_t pps_id, int32_t nal_type);
// A filler data NAL unit of `count` bytes 0xFF, cut to the room left; returns the bytes written.
int32_t SwH264WriteFiller(SwH264Layer *layer, int32_t count);

#endif // VIDEO_H264_ENCODER_SW_H264_HEADERS_H_
