// The picture of one layer: the skipped-picture shortcut, one slice on the calling thread or up
// to four on the worker pool, the raster loop over the macroblocks of a slice with size-limited
// slice splits, and the reference slots after the picture. Encoder thread; slices on workers.
#ifndef VIDEO_H264_ENCODER_SW_H264_PICTURE_H_
#define VIDEO_H264_ENCODER_SW_H264_PICTURE_H_

#include <cstddef>
#include <cstdint>

#include "video/h264/encoder/sw_h264_layer.h"

// Size of one layer or slice scratch area for a picture of mbw x mbh macroblocks.
size_t SwH264ScratchAreaSize(int32_t mbw, int32_t mbh);
// Carves the per-column stores and the output area of a layer or slice context out of `area`.
void SwH264PlaceScratch(SwH264Layer *layer, uint8_t *area);

// Codes the layer's picture with reference slot ref_slot (-1 intra), store slot store_slot (-1
// not stored); 0, or 3 when the output area overflowed (the layer is then left half-updated
// for the caller to restore).
int32_t SwH264EncodePicture(SwH264Layer *layer, int32_t ref_slot, bool other_ref,
                            int32_t store_slot, int32_t frame_type, int32_t pps_id,
                            int32_t nal_type);
// Codes the macroblock rows from the context's mb_y to its end_row as one or more slices.
void SwH264EncodeSliceRange(SwH264Layer *context, int32_t frame_type, int32_t ref_slot,
                            int32_t store_slot, int32_t pps_id, int32_t nal_type);

// Reset of the neighbour stores at a slice start (columns and left) and a row start (left).
void SwH264ResetColumnStores(SwH264Layer *layer);
void SwH264ResetLeftStores(SwH264Layer *layer);

// The current picture into reference slot 0, with its margins filled.
void SwH264UpdateReference(SwH264Layer *layer);
// Repeats the edge samples of a width x height plane over `margin` samples on every side.
void SwH264PadPlane(uint8_t *plane, int32_t stride, int32_t width, int32_t height, int32_t margin);

#endif // VIDEO_H264_ENCODER_SW_H264_PICTURE_H_
