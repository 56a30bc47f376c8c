// Bit reader over one NAL unit payload (emulation-prevention bytes already removed): the
// descriptors u(n), ue(v), se(v), me(v), te(v) of ITU-T H.264 7.2. Decoder thread only.
#ifndef VIDEO_H264_DECODER_RBSP_READER_H_
#define VIDEO_H264_DECODER_RBSP_READER_H_

#include <cstdint>
#include <cstring>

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
// ue(v) and se(v) of any length, with every check; ReadUe and ReadSe below take the common
// short codes inline and leave the rest to these.
uint32_t ReadUeChecked(RbspReader *reader, uint32_t *value);
uint32_t ReadSeChecked(RbspReader *reader, int32_t *value);

// An Exp-Golomb code of fewer than 16 leading zeros while 8 bytes of the payload remain: one
// load, no bounds checks. False, with nothing read, otherwise.
inline bool ReadShortCodeNum(RbspReader *reader, uint32_t *codeNum) {
  const uint32_t consumed = reader->bitsConsumed;
  if (uint64_t{consumed} + 64 > uint64_t{8} * reader->length)
    return false;
  uint64_t word;
  memcpy(&word, reader->cursor, sizeof(word));
  word = __builtin_bswap64(word) << reader->bitOffset;
  const uint32_t zeros = static_cast<uint32_t>(__builtin_clzll(word | 1));
  if (zeros >= 16)
    return false;
  const uint32_t bits = 2 * zeros + 1;
  *codeNum = static_cast<uint32_t>(word >> (64 - bits)) - 1;
  reader->bitsConsumed = consumed + bits;
  reader->cursor = reader->start + (reader->bitsConsumed >> 3);
  reader->bitOffset = reader->bitsConsumed & 7;
  return true;
}

inline uint32_t ReadUe(RbspReader *reader, uint32_t *value) {
  uint32_t codeNum;
  if (!ReadShortCodeNum(reader, &codeNum))
    return ReadUeChecked(reader, value);
  *value = codeNum;
  return 0;
}

inline uint32_t ReadSe(RbspReader *reader, int32_t *value) {
  uint32_t codeNum;
  if (!ReadShortCodeNum(reader, &codeNum))
    return ReadSeChecked(reader, value);
  // (k + 1) / 2 for odd k, -(k / 2) for even k.
  const int32_t half = static_cast<int32_t>((codeNum + 1) >> 1);
  *value = codeNum & 1 ? half : -half;
  return 0;
}
// coded_block_pattern through Table 9-4 (chroma formats 1 and 2).
uint32_t ReadMe(RbspReader *reader, uint32_t *value, int isIntra);
uint32_t ReadTe(RbspReader *reader, uint32_t *value, uint32_t rangeAboveOne);
int HasMoreRbspData(const RbspReader *reader);
uint32_t ReadTrailingBits(RbspReader *reader);
// Brings bitsConsumed back in line after code that moved cursor and bitOffset directly.
void SyncBitsConsumed(RbspReader *reader);

#endif // VIDEO_H264_DECODER_RBSP_READER_H_
