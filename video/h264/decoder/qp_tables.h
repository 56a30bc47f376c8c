// QP-indexed tables of ITU-T H.264 that the decoder and the encoder's in-loop filter share:
// the chroma QP (Table 8-15) and the deblocking thresholds (Tables 8-16 and 8-17). Constant data.
#ifndef VIDEO_H264_DECODER_QP_TABLES_H_
#define VIDEO_H264_DECODER_QP_TABLES_H_

#include <cstdint>

// Table 8-15: QPc for qPI clamped to 0..51.
int32_t ChromaQp(int32_t qp, int32_t offset);

// alpha, beta and tC0 (bS 0..4) for an index clamped to 0..51.
uint8_t DeblockAlpha(int index);
uint8_t DeblockBeta(int index);
uint8_t DeblockTc0(int index, int bs);

#endif // VIDEO_H264_DECODER_QP_TABLES_H_
