// Finds the next NAL unit in the caller's data (Annex B byte stream, or one whole unit), removes
// emulation-prevention bytes in place and reads the one-byte unit header. Decoder thread only.
#ifndef VIDEO_H264_DECODER_NAL_UNIT_H_
#define VIDEO_H264_DECODER_NAL_UNIT_H_

#include <cstdint>

#include "video/h264/decoder/rbsp_reader.h"

struct NalUnitHeader {
  uint32_t nalUnitType;
  uint32_t nalRefIdc;
  int32_t idrPicFlag;
};

// 0, or 1 on a malformed stream. The bytes of the unit are rewritten, so a unit may be extracted
// only once. `consumed` counts start code, unit and trailing zero bytes.
uint32_t ExtractNalUnit(uint8_t *data, uint32_t size, RbspReader *reader, uint32_t *consumed);
// 0, or 1 when the header is refused.
uint32_t DecodeNalUnitHeader(RbspReader *reader, NalUnitHeader *header);

#endif // VIDEO_H264_DECODER_NAL_UNIT_H_
