/*
 * Reads fixed-length fields and Exp-Golomb codes from a byte buffer through the position kept in
 * RbspReader. Reads peek at up to 32 bits and then call Advance, which derives cursor and
 * bitOffset from bitsConsumed and moves on even past the end. ReadBits reports failure as all
 * ones, SkipBits as -1, and the code readers return 1. Code that moves cursor or bitOffset
 * directly has to call SyncBitsConsumed before reading on.
 */
#include "video/h264/decoder/rbsp_reader.h"

namespace {

const uint8_t kIntraCbp[48] = {47, 31, 15, 0,  23, 27, 29, 30, 7,  11, 13, 14, 39, 43, 45, 46,
                               16, 3,  5,  10, 12, 19, 21, 26, 28, 35, 37, 42, 44, 1,  2,  4,
                               8,  17, 18, 20, 24, 6,  9,  22, 25, 32, 33, 34, 36, 40, 38, 41};
const uint8_t kInterCbp[48] = {0,  16, 1,  2,  4,  8,  32, 3,  5,  10, 12, 15, 47, 7,  11, 13,
                               14, 6,  9,  31, 35, 37, 42, 44, 33, 34, 36, 40, 39, 43, 45, 46,
                               17, 18, 20, 24, 19, 21, 26, 28, 23, 27, 29, 30, 22, 25, 38, 41};

void Advance(RbspReader *reader, uint32_t n) {
  reader->bitsConsumed += n;
  reader->cursor = reader->start + (reader->bitsConsumed >> 3);
  reader->bitOffset = reader->bitsConsumed & 7;
}

// Exp-Golomb code number (9.1) as a 64-bit value so that 2^32 can be told apart; 0 or 1.
uint32_t ReadCodeNum(RbspReader *reader, uint64_t *codeNum) {
  const uint32_t word = PeekBits32(reader);
  if (word & 0x80000000u) {
    *codeNum = 0;
    return SkipBits(reader, 1) ? 1 : 0;
  }
  if (word != 0) {
    const uint32_t zeros = static_cast<uint32_t>(__builtin_clz(word));
    // A code with up to 15 leading zeros has at most 31 bits and lies wholly in the peeked word.
    // For 00101, zeros is 2 and the top 5 bits are 5, so the code number is 4.
    if (zeros < 16) {
      const uint32_t bits = 2 * zeros + 1;
      *codeNum = (word >> (32 - bits)) - 1;
      return SkipBits(reader, bits) ? 1 : 0;
    }
    if (SkipBits(reader, zeros + 1))
      return 1;
    const uint32_t suffix = ReadBits(reader, zeros);
    // At most 31 bits were requested, so all ones can only be the failure value of ReadBits.
    if (suffix == 0xFFFFFFFFu)
      return 1;
    *codeNum = (uint64_t{1} << zeros) - 1 + suffix;
    return 0;
  }
  // Peeked zeros may be padding behind the end of the data; SkipBits fails in that case.
  if (SkipBits(reader, 32) || ReadBits(reader, 1) != 1)
    return 1;
  // Only 2^32 - 1 and 2^32 are told apart from a broken code (ReadSe maps 2^32 to -2^31).
  const uint32_t suffix = ReadBits(reader, 32);
  if (reader->bitsConsumed > 8 * reader->length || suffix > 1)
    return 1;
  *codeNum = 0xFFFFFFFFull + suffix;
  return 0;
}

} // namespace

void ResetReader(RbspReader *reader, uint8_t *start, uint32_t length) {
  // Only the pointer is stored, so the buffer has to outlive its use through the reader.
  reader->start = start;
  reader->cursor = start;
  reader->bitOffset = 0;
  reader->length = length;
  reader->bitsConsumed = 0;
}

uint32_t RemainingBits(const RbspReader *reader) {
  const uint64_t total = uint64_t{8} * reader->length;
  // Advance may have moved past the end, where a plain subtraction would wrap.
  return reader->bitsConsumed >= total ? 0 : static_cast<uint32_t>(total - reader->bitsConsumed);
}

uint32_t PeekBits32(const RbspReader *reader) {
  const uint32_t remaining = RemainingBits(reader);
  if (remaining == 0)
    return 0;
  const uint8_t *p = reader->cursor;
  const uint32_t offset = reader->bitOffset;
  const uint32_t bytesLeft = reader->length - (reader->bitsConsumed >> 3);
  uint32_t word;
  // 32 bits that start inside a byte span five bytes.
  if (bytesLeft >= 5) {
    word = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    if (offset)
      word = (word << offset) | (p[4] >> (8 - offset));
    return word;
  }
  // Near the end, missing bytes count as 0 and are not touched. At offset 3, the shift drops the
  // low 5 of the 40 bits and the cast the top 3.
  uint64_t wide = 0;
  for (uint32_t i = 0; i < 5; ++i)
    wide = (wide << 8) | (i < bytesLeft ? p[i] : 0);
  word = static_cast<uint32_t>(wide >> (8 - offset));
  return word;
}

uint32_t ReadBits(RbspReader *reader, uint32_t n) {
  // An invalid width fails without moving the position, whereas a read beyond the end does move
  // it.
  if (n == 0 || n > 32)
    return 0xFFFFFFFFu;
  const bool fits = RemainingBits(reader) >= n;
  const uint32_t value = PeekBits32(reader) >> (32 - n);
  Advance(reader, n);
  return fits ? value : 0xFFFFFFFFu;
}

int SkipBits(RbspReader *reader, uint32_t n) {
  const bool fits = RemainingBits(reader) >= n;
  Advance(reader, n);
  return fits ? 0 : -1;
}

int IsByteAligned(const RbspReader *reader) { return reader->bitOffset == 0 ? 1 : 0; }

uint32_t ReadUeChecked(RbspReader *reader, uint32_t *value) {
  uint64_t codeNum = 0;
  if (ReadCodeNum(reader, &codeNum))
    return 1;
  if (codeNum > 0xFFFFFFFFull) {
    *value = 0xFFFFFFFFu;
    return 1;
  }
  *value = static_cast<uint32_t>(codeNum);
  return 0;
}

uint32_t ReadSeChecked(RbspReader *reader, int32_t *value) {
  uint64_t codeNum = 0;
  if (ReadCodeNum(reader, &codeNum))
    return 1;
  // (k + 1) / 2 for odd k, -(k / 2) for even k; 0xFFFFFFFF would give +2^31, out of range.
  if (codeNum & 1) {
    if (codeNum == 0xFFFFFFFFull)
      return 1;
    *value = static_cast<int32_t>((codeNum + 1) / 2);
  } else {
    *value = static_cast<int32_t>(-static_cast<int64_t>(codeNum / 2));
  }
  return 0;
}

uint32_t ReadMe(RbspReader *reader, uint32_t *value, int isIntra) {
  uint32_t codeNum = 0;
  // Larger code numbers would index past the 48 entries.
  if (ReadUe(reader, &codeNum) || codeNum > 47)
    return 1;
  *value = isIntra ? kIntraCbp[codeNum] : kInterCbp[codeNum];
  return 0;
}

uint32_t ReadTe(RbspReader *reader, uint32_t *value, uint32_t rangeAboveOne) {
  if (rangeAboveOne)
    return ReadUe(reader, value);
  // With only two possible values the code is one inverted bit: 1 means 0 and 0 means 1. A failed
  // read shows as a value above 1.
  const uint32_t bit = ReadBits(reader, 1);
  if (bit > 1)
    return 1;
  *value = 1 - bit;
  return 0;
}

int HasMoreRbspData(const RbspReader *reader) {
  const uint32_t remaining = RemainingBits(reader);
  if (remaining == 0)
    return 0;
  // A one followed by zeros in the last 8 bits or fewer is the stop bit with its padding: with 3
  // bits left, 100 means no more data.
  if (remaining <= 8 && (PeekBits32(reader) >> (32 - remaining)) == (1u << (remaining - 1)))
    return 0;
  return 1;
}

uint32_t ReadTrailingBits(RbspReader *reader) {
  // An aligned reader expects a whole byte 0x80, at bit offset 5 the bits 100. A mismatch still
  // consumes them.
  const uint32_t n = 8 - reader->bitOffset;
  return ReadBits(reader, n) == (1u << (n - 1)) ? 0 : 1;
}

void SyncBitsConsumed(RbspReader *reader) {
  // Two bytes in with bitOffset 3 gives 19.
  reader->bitsConsumed =
      static_cast<uint32_t>(reader->cursor - reader->start) * 8 + reader->bitOffset;
}
