/*
 * Packs bits and Exp-Golomb codes into big-endian words; Init comes first, and Flush last, since
 * PutBits keeps an unfinished word in the cache.
 */
#include "video/h264/encoder/sw_h264_bit_writer.h"

namespace {

int32_t Log2(uint32_t value) { return 31 - __builtin_clz(value); }

} // namespace

void SwH264BitWriter::Init(uint8_t *buffer, uint8_t *area_end) {
  start = write = buffer;
  end = area_end;
  free_bits = 32;
  cache = 0;
  overflow = 0;
}

void SwH264BitWriter::StoreWord(uint32_t word) {
  if (end - write < 4) {
    overflow = 1;
    return;
  }
  write[0] = static_cast<uint8_t>(word >> 24);
  write[1] = static_cast<uint8_t>(word >> 16);
  write[2] = static_cast<uint8_t>(word >> 8);
  write[3] = static_cast<uint8_t>(word);
  write += 4;
}

// Value 4 becomes code 5, written as 00101; 65535 would need 33 bits, more than PutBits takes.
void SwH264BitWriter::PutUe(uint32_t value) {
  const uint32_t code = value + 1;
  PutBits(2 * Log2(code) + 1, code);
}

void SwH264BitWriter::PutSe(int32_t value) {
  PutUe(value > 0 ? static_cast<uint32_t>(2 * value - 1) : static_cast<uint32_t>(-2 * value));
}

int32_t SwH264BitWriter::AlignByte() {
  const int32_t pad = free_bits & 7;
  PutBits(pad, 0);
  return BitCount();
}

void SwH264BitWriter::Flush() {
  if (free_bits == 32)
    return;
  // The position is restored so that later bits complete the same word and store it again.
  uint8_t *const saved = write;
  StoreWord(cache);
  write = saved;
}
