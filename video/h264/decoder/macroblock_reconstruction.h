// Turns one parsed macroblock into samples: intra or inter prediction in the block buffer (or,
// for inter macroblocks, in the picture), the residual of every coded block, and the finished
// macroblock written into the picture. Decoder thread only.
#ifndef VIDEO_H264_DECODER_MACROBLOCK_RECONSTRUCTION_H_
#define VIDEO_H264_DECODER_MACROBLOCK_RECONSTRUCTION_H_

#include <cstdint>

#include "video/h264/decoder/decoded_picture_buffer.h"
#include "video/h264/decoder/macroblock_record.h"
#include "video/h264/decoder/qp_tables.h"

// 16-byte aligned: 16x16 luma (step 16), then 8x8 Cb and 8x8 Cr (step 8).
struct alignas(16) BlockBuffer {
  uint8_t samples[384];
};

// 0, or non-zero when the macroblock cannot be reconstructed (refused intra mode, missing
// reference, vector out of range). `qp` is the running QP, updated by mb_qp_delta.
int ReconstructMacroblock(MacroblockRecord *record, const ParsedMacroblock *parsed,
                          CurrentPicture *picture, const DecodedPictureBuffer *dpb, int32_t *qp,
                          uint32_t mbAddr, int constrainedIntraPred, BlockBuffer *buffer);
void WriteMbToPicture(const CurrentPicture *picture, const BlockBuffer *buffer);
void CopyPictureMbToBuffer(const CurrentPicture *picture, BlockBuffer *buffer);

#endif // VIDEO_H264_DECODER_MACROBLOCK_RECONSTRUCTION_H_
