/*
 * Measures, averages and copies blocks 8 or 16 samples wide with SSE2, and forwards interpolation
 * to shared block operations. The SAD entries choose a template by width and height, add up the
 * two 64-bit lanes that each SAD instruction yields, and fold them at the end through Sum64.
 * Blocks 8 wide are packed two rows to a register so that both lanes do work. Padded copies of
 * full-size blocks go through SwH264CopyBlock, and partial ones are filled row by row.
 */
#include "video/h264/encoder/sw_h264_kernels.h"

#include <emmintrin.h>

#include <cstring>

#include "video/h264/dsp/kernel_dispatch.h"

namespace {

__m128i Load16(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
__m128i Load8(const uint8_t *p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)); }

// Reading 16 bits of the high lane is enough: over 16 rows a lane reaches at most 16 * 8 * 255 =
// 32640.
int32_t Sum64(__m128i sad) { return _mm_cvtsi128_si32(sad) + _mm_extract_epi16(sad, 4); }

} // namespace

int32_t SwH264Sad16x16(const uint8_t *block, int32_t stride, const uint8_t *block16,
                       int32_t quads[4]) {
  for (int half = 0; half < 2; ++half) {
    __m128i sad = _mm_setzero_si128();
    for (int y = 0; y < 8; ++y) {
      const int row = half * 8 + y;
      sad = _mm_add_epi64(sad,
                          _mm_sad_epu8(Load16(block + row * stride), Load16(block16 + row * 16)));
    }
    // The low lane has summed columns 0-7 and the high lane columns 8-15, so each half of eight
    // rows yields its left and right quadrant. The accumulator restarts for the second half.
    quads[2 * half] = _mm_cvtsi128_si32(sad);
    quads[2 * half + 1] = _mm_extract_epi16(sad, 4);
  }
  return quads[0] + quads[1] + quads[2] + quads[3];
}

namespace {

// A fixed row count unrolls; the 8-wide rows are loaded in pairs to fill the register.
template <int kRows> int32_t Sad16Wide(const uint8_t *block, int32_t stride, const uint8_t *b16) {
  __m128i sad = _mm_setzero_si128();
  for (int y = 0; y < kRows; ++y)
    sad = _mm_add_epi64(sad, _mm_sad_epu8(Load16(block + y * stride), Load16(b16 + y * 16)));
  return Sum64(sad);
}

template <int kRows> int32_t Sad8Wide(const uint8_t *block, int32_t stride, const uint8_t *b16) {
  __m128i sad = _mm_setzero_si128();
  // Rows are taken in twos, so kRows must be even.
  for (int y = 0; y < kRows; y += 2) {
    const __m128i rows =
        _mm_unpacklo_epi64(Load8(block + y * stride), Load8(block + (y + 1) * stride));
    const __m128i rows16 = _mm_unpacklo_epi64(Load8(b16 + y * 16), Load8(b16 + (y + 1) * 16));
    sad = _mm_add_epi64(sad, _mm_sad_epu8(rows, rows16));
  }
  return Sum64(sad);
}

} // namespace

int32_t SwH264SadBlock(const uint8_t *block, int32_t stride, const uint8_t *block16, int32_t w,
                       int32_t h) {
  // Only 16 is tested for: any other width or height runs the 8 version.
  if (w == 16)
    return h == 16 ? Sad16Wide<16>(block, stride, block16) : Sad16Wide<8>(block, stride, block16);
  return h == 16 ? Sad8Wide<16>(block, stride, block16) : Sad8Wide<8>(block, stride, block16);
}

namespace {

template <int kRows>
int32_t SadAverage16Wide(const uint8_t *a16, const uint8_t *b16, const uint8_t *block16) {
  __m128i sad = _mm_setzero_si128();
  for (int y = 0; y < kRows; ++y) {
    // The instruction rounds up without overflowing a byte: 255 and 254 give (255 + 254 + 1) >> 1
    // = 255.
    const __m128i average = _mm_avg_epu8(Load16(a16 + 16 * y), Load16(b16 + 16 * y));
    sad = _mm_add_epi64(sad, _mm_sad_epu8(average, Load16(block16 + 16 * y)));
  }
  return Sum64(sad);
}

// Two 8-wide rows per register, as in Sad8Wide.
template <int kRows>
int32_t SadAverage8Wide(const uint8_t *a16, const uint8_t *b16, const uint8_t *block16) {
  // The second row of a pair is 16 bytes on, the fixed row distance of these three buffers.
  auto pair = [](const uint8_t *p) { return _mm_unpacklo_epi64(Load8(p), Load8(p + 16)); };
  __m128i sad = _mm_setzero_si128();
  for (int y = 0; y < kRows; y += 2) {
    const __m128i average = _mm_avg_epu8(pair(a16 + 16 * y), pair(b16 + 16 * y));
    sad = _mm_add_epi64(sad, _mm_sad_epu8(average, pair(block16 + 16 * y)));
  }
  return Sum64(sad);
}

} // namespace

int32_t SwH264SadAverage(const uint8_t *a16, const uint8_t *b16, const uint8_t *block16, int32_t w,
                         int32_t h) {
  if (w == 16)
    return h == 16 ? SadAverage16Wide<16>(a16, b16, block16)
                   : SadAverage16Wide<8>(a16, b16, block16);
  return h == 16 ? SadAverage8Wide<16>(a16, b16, block16) : SadAverage8Wide<8>(a16, b16, block16);
}

void SwH264Average(const uint8_t *a16, const uint8_t *b16, uint8_t *dst16, int32_t w, int32_t h) {
  for (int y = 0; y < h; ++y) {
    // Both inputs are read 16 bytes per row even when w is 8, so those bytes must be readable; the
    // store below then writes only 8.
    const __m128i average = _mm_avg_epu8(Load16(a16 + 16 * y), Load16(b16 + 16 * y));
    if (w == 16)
      _mm_storeu_si128(reinterpret_cast<__m128i *>(dst16 + 16 * y), average);
    else
      _mm_storel_epi64(reinterpret_cast<__m128i *>(dst16 + 16 * y), average);
  }
}

void SwH264CopyBlock(uint8_t *dst, int32_t dst_stride, const uint8_t *src, int32_t src_stride,
                     int32_t w, int32_t h) {
  if (w == 16) {
    for (int y = 0; y < h; ++y)
      _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + y * dst_stride),
                       Load16(src + y * src_stride));
    return;
  }
  for (int y = 0; y < h; ++y)
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + y * dst_stride),
                     Load8(src + y * src_stride));
}

void SwH264CopyBlockPadded(uint8_t *dst, int32_t dst_stride, const uint8_t *src, int32_t src_stride,
                           int32_t w, int32_t h, int32_t size) {
  // Every block but those on the right and bottom edges: whole rows, nothing to repeat.
  if (w == size && h == size && (size == 16 || size == 8)) {
    SwH264CopyBlock(dst, dst_stride, src, src_stride, size, size);
    return;
  }
  for (int y = 0; y < h; ++y) {
    uint8_t *row = dst + y * dst_stride;
    memcpy(row, src + y * src_stride, static_cast<size_t>(w));
    // This reads the last visible sample, so w must be at least 1. With w 5 and size 16, row[4] is
    // repeated 11 times; with w equal to size nothing is set.
    memset(row + w, row[w - 1], static_cast<size_t>(size - w));
  }
  // Runs after the columns are padded, so the copied row already has its right part and the corner
  // is filled too. It needs h of at least 1.
  for (int y = h; y < size; ++y)
    memcpy(dst + y * dst_stride, dst + (h - 1) * dst_stride, static_cast<size_t>(size));
}

void SwH264InterpolateLuma(const uint8_t *ref, int32_t stride, uint8_t *dst16, int32_t w, int32_t h,
                           int32_t dx, int32_t dy) {
  InterpolateLumaBlock(ref, stride, dst16, 16, dx, dy, BlockSize{w, h});
}

void SwH264InterpolateHalfSamples(const uint8_t *ref, int32_t stride, int32_t x_side,
                                  int32_t y_side, uint8_t *horizontal16, uint8_t *vertical16,
                                  uint8_t *centre16, int32_t w, int32_t h) {
  // A side of +1 becomes offset 0 and -1 becomes offset -1: the half sample before a full sample
  // is the one that follows its predecessor.
  InterpolateLumaHalfSamples(ref, stride, x_side < 0 ? -1 : 0, y_side < 0 ? -1 : 0,
                             HalfSampleBlocks{horizontal16, vertical16, centre16, 16},
                             BlockSize{w, h});
}

void SwH264InterpolateChroma(const uint8_t *const ref[2], int32_t stride, uint8_t *const dst16[2],
                             int32_t w, int32_t h, int32_t dx, int32_t dy) {
  InterpolateChromaBlocks(ref, stride, dst16, 16, dx, dy, BlockSize{w, h});
}
