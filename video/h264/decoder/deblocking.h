// Deblocking filter control (ITU-T H.264 8.7): boundary strengths and thresholds per
// macroblock, sample filtering by the dispatched kernels. Decoder thread only.
#ifndef VIDEO_H264_DECODER_DEBLOCKING_H_
#define VIDEO_H264_DECODER_DEBLOCKING_H_

#include <cstdint>

#include "video/h264/decoder/macroblock_record.h"
#include "video/h264/decoder/qp_tables.h"

// Flags: bit 0 inner edges, bit 1 top edge, bit 2 left edge.
constexpr uint32_t kFilterInner = 1;
constexpr uint32_t kFilterTop = 2;
constexpr uint32_t kFilterLeft = 4;

void DeblockPicture(const CurrentPicture *picture, const MacroblockRecord *records);
// Bytes 0..15 vertical edges (4e + s), 16..31 horizontal; non-zero when any strength is.
int ComputeBoundaryStrengths(const MacroblockRecord *record, uint8_t strengths[32], uint32_t flags);

#endif // VIDEO_H264_DECODER_DEBLOCKING_H_
