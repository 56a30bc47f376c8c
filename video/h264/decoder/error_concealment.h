// Fills the macroblocks that a picture lacks (lost or failed slices) from a reference picture or
// from a plane through the boundary samples of their neighbours. Decoder thread only.
#ifndef VIDEO_H264_DECODER_ERROR_CONCEALMENT_H_
#define VIDEO_H264_DECODER_ERROR_CONCEALMENT_H_

#include <cstdint>

#include "video/h264/decoder/decoder_state.h"

void ConcealPicture(DecoderState *state, CurrentPicture *picture, uint32_t pictureType);
void ConcealMacroblock(MacroblockRecord *record, CurrentPicture *picture, uint32_t row,
                       uint32_t column, uint32_t pictureType, const uint8_t *reference);
// DC at [0], H at [1], V at [4] of a 4x4 array in raster order, expanded in place.
void ExpandConcealmentPlane(int32_t plane[16]);

#endif // VIDEO_H264_DECODER_ERROR_CONCEALMENT_H_
