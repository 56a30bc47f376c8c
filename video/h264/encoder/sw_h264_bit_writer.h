// The encoder's bit writer: bits gathered most significant first in a 32-bit word that is stored
// big-endian when full. Every store checks the end of the area; a writer that ran out keeps its
// position and reports overflow. One writer per layer or slice context, one thread at a time.
#ifndef VIDEO_H264_ENCODER_SW_H264_BIT_WRITER_H_
#define VIDEO_H264_ENCODER_SW_H264_BIT_WRITER_H_

#include <cstdint>

struct SwH264BitWriter {
  int32_t free_bits;
  uint32_t cache;
  uint8_t *write; // next word, 4-byte aligned
  uint8_t *start;
  uint8_t *end; // no word is stored at or past it
  int32_t overflow;

  void Init(uint8_t *buffer, uint8_t *area_end);
  // value must fit in n bits, n at most 32. Inline: every syntax element passes here.
  void PutBits(int32_t n, uint32_t value) {
    if (n == 0)
      return;
    free_bits -= n;
    if (free_bits < 0) {
      const int32_t overshoot = -free_bits;
      StoreWord(cache | (overshoot < 32 ? value >> overshoot : 0));
      free_bits += 32;
      // The bits already stored are shifted out of the word.
      cache = free_bits < 32 ? value << free_bits : 0;
      return;
    }
    if (free_bits < 32)
      cache |= value << free_bits;
  }
  void PutUe(uint32_t value); // up to 65534
  void PutSe(int32_t value);
  int32_t BitCount() const { return static_cast<int32_t>((write - start) * 8) + 32 - free_bits; }
  int32_t AlignByte();
  void Flush();

private:
  void StoreWord(uint32_t word);
};

// Length in bits of ue(v) and se(v); inline, the motion costs count them per candidate.
inline int32_t SwH264UeBits(uint32_t value) { return 2 * (31 - __builtin_clz(value + 1)) + 1; }
inline int32_t SwH264SeBits(int32_t value) {
  return SwH264UeBits(value > 0 ? static_cast<uint32_t>(2 * value - 1)
                                : static_cast<uint32_t>(-2 * value));
}

#endif // VIDEO_H264_ENCODER_SW_H264_BIT_WRITER_H_
