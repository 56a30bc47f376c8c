// Reads a residual block the encoder wrote back through the decoder's CAVLC reader, for tests.
#ifndef VIDEO_H264_ENCODER_CAVLC_READ_BACK_H_
#define VIDEO_H264_ENCODER_CAVLC_READ_BACK_H_

#include <cstdint>

// One residual block of `count` coefficients (4, 15 or 16) at the start of `bits` (readable 16
// bytes past the block), token table `selector` (0..3, 4 chroma DC): the levels in raster order
// (chroma DC order for count 4), total_coeff and the bits read. False when the reader refuses.
bool ReadResidualBlockBack(const uint8_t *bits, int32_t selector, int32_t count, int16_t raster[16],
                           int32_t *total, int32_t *bits_read);

#endif // VIDEO_H264_ENCODER_CAVLC_READ_BACK_H_
