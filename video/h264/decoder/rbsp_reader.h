// Bit reader over one NAL unit payload (emulation-prevention bytes already removed): the
// descriptors u(n), ue(v), se(v), me(v), te(v) of ITU-T H.264 7.2. Decoder thread only.
#ifndef VIDEO_H264_DECODER_RBSP_READER_H_
#define VIDEO_H264_DECODER_RBSP_READER_H_

#include <cstdint>

struct RbspReader {
  uint8_t *start; // the NAL unit header byte, the first byte read
  uint8_t *cursor;
  uint32_t bitOffset; // bits of *cursor already read, most significant first
  uint32_t length;    // bytes of the unit after emulation-prevention removal
  uint32_t bitsConsumed;
};

void ResetReader(RbspReader *reader, uint8_t *start, uint32_t length);
// Bits not yet read; 0 once a read went past the end.
uint32_t RemainingBits(const RbspReader *reader);
// n 1..32; 0xFFFFFFFF when the read ends beyond the payload.
uint32_t ReadBits(RbspReader *reader, uint32_t n);
// The next 32 bits without moving; bits beyond the payload read as 0.
uint32_t PeekBits32(const RbspReader *reader);
int SkipBits(RbspReader *reader, uint32_t n);
int IsByteAligned(const RbspReader *reader);
uint32_t ReadUe(RbspReader *reader, uint32_t *value);
uint32_t ReadSe(RbspReader *reader, int32_t *value);
// coded_block_pattern through Table 9-4 (chroma formats 1 and 2).
uint32_t ReadMe(RbspReader *reader, uint32_t *value, int isIntra);
uint32_t ReadTe(RbspReader *reader, uint32_t *value, uint32_t rangeAboveOne);
int HasMoreRbspData(const RbspReader *reader);
uint32_t ReadTrailingBits(RbspReader *reader);
// Brings bitsConsumed back in line after code that moved cursor and bitOffset directly.
void SyncBitsConsumed(RbspReader *reader);

#endif // VIDEO_H264_DECODER_RBSP_READER_H_
