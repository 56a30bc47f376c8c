/*
 * Cuts one NAL unit out of a caller's buffer and checks its header byte. For a byte stream,
 * ExtractNalUnit finds the start code, then scans to the next one and notes whether the unit holds
 * bytes to drop; RemoveEmulationPrevention compacts it in place only then. A buffer without a
 * start code goes through the removal directly. The reader set up here points into that buffer,
 * and DecodeNalUnitHeader expects it at the first bit of the unit.
 */
#include "video/h264/decoder/nal_unit.h"

#include <cstring>

namespace {

// Index of the first zero byte at or after i, or n. Nonzero bytes after a nonzero byte change
// no scanner state, so the scanners jump over them.
uint32_t NextZero(const uint8_t *data, uint32_t i, uint32_t n) {
  const void *zero = memchr(data + i, 0, n - i);
  return zero ? static_cast<uint32_t>(static_cast<const uint8_t *>(zero) - data) : n;
}

// Drops the emulation_prevention_three_byte of every 00 00 03 (7.4.1); 1 when a byte sequence
// that cannot occur inside a NAL unit is met.
uint32_t RemoveEmulationPrevention(uint8_t *unit, uint32_t *length) {
  uint32_t zeros = 0;
  uint32_t out = 0;
  const uint32_t n = *length;
  for (uint32_t i = 0; i < n; ++i) {
    // A run without zeros moves as one block; memmove is needed because source and target can
    // overlap.
    if (zeros == 0 && unit[i] != 0) {
      const uint32_t end = NextZero(unit, i, n);
      memmove(unit + out, unit + i, end - i);
      out += end - i;
      i = end;
      if (i == n)
        break;
    }
    const uint8_t byte = unit[i];
    if (zeros >= 2) {
      if (byte == 3) {
        // 00 00 03 is accepted only before a byte of 0 to 3, so 00 00 03 04 and a 03 that ends the
        // unit are refused.
        if (i + 1 == n || unit[i + 1] > 3)
          return 1;
        // Counting restarts after the dropped byte; otherwise the 01 in 00 00 03 01 would be
        // refused.
        zeros = 0;
        continue;
      }
      if (byte <= 2)
        return 1;
    }
    zeros = byte == 0 ? zeros + 1 : 0;
    unit[out++] = byte;
  }
  *length = out;
  return 0;
}

} // namespace

uint32_t ExtractNalUnit(uint8_t *data, uint32_t size, RbspReader *reader, uint32_t *consumed) {
  // "00 00 00" or "00 00 01" opens a byte stream; anything else is one whole unit.
  const bool byteStream = size >= 4 && data[0] == 0 && data[1] == 0 && data[2] <= 1;
  if (!byteStream) {
    *consumed = size;
    ResetReader(reader, data, size);
    return RemoveEmulationPrevention(data, &reader->length);
  }
  uint32_t i = 0;
  uint32_t zeros = 0;
  for (;; ++i) {
    if (i >= size) {
      *consumed = size;
      return 1;
    }
    if (data[i] == 1 && zeros >= 2)
      break;
    zeros = data[i] == 0 ? zeros + 1 : 0;
  }
  const uint32_t unitStart = i + 1;
  bool needsRemoval = false;
  bool malformed = false;
  uint32_t unitEnd = size;
  uint32_t trailing = 0;
  zeros = 0;
  for (i = unitStart; i < size; ++i) {
    if (zeros == 0 && data[i] != 0) {
      i = NextZero(data, i, size);
      if (i == size)
        break;
    }
    const uint8_t byte = data[i];
    if (byte == 0) {
      ++zeros;
      continue;
    }
    if (byte == 1 && zeros >= 2) {
      // At most three zeros are left for the next start code: in 00 00 00 00 01 zeros is 4, so one
      // counts as trailing and the next call starts at 00 00 00 01.
      unitEnd = i - zeros;
      trailing = zeros > 3 ? zeros - 3 : 0;
      break;
    }
    if (byte == 3 && zeros == 2)
      needsRemoval = true;
    else if (zeros >= 3)
      malformed = true;
    zeros = 0;
  }
  if (i == size) {
    unitEnd = size - zeros;
    trailing = zeros;
  }
  *consumed = unitEnd + trailing;
  ResetReader(reader, data + unitStart, unitEnd - unitStart);
  if (malformed)
    return 1;
  return needsRemoval ? RemoveEmulationPrevention(reader->start, &reader->length) : 0;
}

uint32_t DecodeNalUnitHeader(RbspReader *reader, NalUnitHeader *header) {
  if (ReadBits(reader, 1) > 1)
    return 1;
  const uint32_t refIdc = ReadBits(reader, 2);
  const uint32_t type = ReadBits(reader, 5);
  if (type > 31)
    return 1;
  header->nalRefIdc = refIdc;
  header->nalUnitType = type;
  header->idrPicFlag = type == 5;
  // In type 20 the second bit after this byte is idr_flag; peeking leaves it unread.
  if (type == 20)
    header->idrPicFlag = (PeekBits32(reader) >> 30) & 1;
  if (type >= 2 && type <= 4)
    return 1;
  if ((type == 5 || type == 7 || type == 8) && refIdc == 0)
    return 1;
  if ((type == 6 || (type >= 9 && type <= 12)) && refIdc != 0)
    return 1;
  return 0;
}
