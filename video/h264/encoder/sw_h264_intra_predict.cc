/*
 * Builds prediction blocks whose rows lie 16 bytes apart, storing each row as one SSE2 register.
 * Vertical and DC rows are formed once and stored repeatedly, while horizontal rows are rebuilt
 * from the left edge for each line. Luma DC comes from SwH264EdgeDc. Chroma DC runs PlaneDc once
 * per plane and joins both planes' patterns into an upper and a lower row.
 */
#include <emmintrin.h>

#include <cstring>

#include "video/h264/encoder/sw_h264_kernels.h"

namespace {

__m128i Load8(const uint8_t *p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)); }

void StoreRow(uint8_t *dst16, int32_t y, __m128i row) {
  _mm_storeu_si128(reinterpret_cast<__m128i *>(dst16 + 16 * y), row);
}

// Sum of 8 or 16 samples with one byte SAD against zero.
int32_t EdgeSum(const uint8_t *edge, int32_t size) {
  // The SAD leaves one sum per eight bytes, so eight samples need only the low half.
  if (size == 8)
    return _mm_cvtsi128_si32(_mm_sad_epu8(Load8(edge), _mm_setzero_si128()));
  const __m128i sums =
      _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(edge)), _mm_setzero_si128());
  return _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
}

uint32_t Sum4(const uint8_t *p) { return p[0] + p[1] + p[2] + p[3]; }

// DC of one chroma 4x4 block from its four top and left samples; the preferred side alone when
// the block takes one side only.
uint32_t ChromaBlockDc(const uint8_t *top, const uint8_t *left, bool both, bool prefer_top) {
  if (top && left && both)
    return (Sum4(top) + Sum4(left) + 4) >> 3;
  // With both sides present prefer_top decides; otherwise whichever side exists is used, and with
  // neither the result is 128.
  const uint8_t *side = top && (prefer_top || !left) ? top : left;
  return side ? (Sum4(side) + 2) >> 2 : 128;
}

// The four bytes of a chroma DC value, and one plane's 8x8 as its top and bottom row patterns.
uint32_t Repeat4(uint32_t value) { return value * 0x01010101u; }

void PlaneDc(const uint8_t *top, const uint8_t *left, uint32_t top_row[2], uint32_t bottom_row[2]) {
  for (int bx = 0; bx < 2; ++bx) {
    // Null must stay null here, since an offset added to it would pass for a real edge.
    const uint8_t *t = top ? top + 4 * bx : nullptr;
    // The blocks on the diagonal (top-left, bottom-right) average both edges. The top-right block
    // prefers the top edge and the bottom-left one the left edge.
    top_row[bx] = Repeat4(ChromaBlockDc(t, left, bx == 0, true));
    bottom_row[bx] = Repeat4(ChromaBlockDc(t, left ? left + 4 : nullptr, bx == 1, false));
  }
}

} // namespace

int32_t SwH264EdgeDc(const uint8_t *left, const uint8_t *top, int32_t log2_size) {
  const int32_t size = 1 << log2_size;
  if (left && top)
    return (EdgeSum(left, size) + EdgeSum(top, size) + size) >> (log2_size + 1);
  // One edge of 16 samples gives (sum + 8) >> 4; two give (sum + 16) >> 5.
  if (left || top)
    return (EdgeSum(left ? left : top, size) + size / 2) >> log2_size;
  return 128;
}

void SwH264PredictIntra16(uint8_t *dst16, const uint8_t *left, const uint8_t *top, int32_t mode) {
  if (mode == 0) {
    const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i *>(top));
    for (int y = 0; y < 16; ++y)
      StoreRow(dst16, y, row);
  } else if (mode == 1) {
    for (int y = 0; y < 16; ++y)
      StoreRow(dst16, y, _mm_set1_epi8(static_cast<char>(left[y])));
  } else {
    const __m128i row = _mm_set1_epi8(static_cast<char>(SwH264EdgeDc(left, top, 4)));
    for (int y = 0; y < 16; ++y)
      StoreRow(dst16, y, row);
  }
}

void SwH264PredictIntraChroma(uint8_t *dst16, const uint8_t *left, const uint8_t *top,
                              int32_t mode) {
  if (mode == 2) {
    const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i *>(top));
    for (int y = 0; y < 8; ++y)
      StoreRow(dst16, y, row);
  } else if (mode == 1) {
    for (int y = 0; y < 8; ++y)
      StoreRow(dst16, y,
               _mm_unpacklo_epi64(_mm_set1_epi8(static_cast<char>(left[y])),
                                  _mm_set1_epi8(static_cast<char>(left[8 + y]))));
  } else {
    uint32_t cb_top[2], cb_bottom[2], cr_top[2], cr_bottom[2];
    PlaneDc(top, left, cb_top, cb_bottom);
    PlaneDc(top ? top + 8 : nullptr, left ? left + 8 : nullptr, cr_top, cr_bottom);
    // The arguments run from the highest lane down, so cb_top[0] lands in columns 0-3 and
    // cr_top[1] in columns 12-15.
    const __m128i upper =
        _mm_set_epi32(static_cast<int32_t>(cr_top[1]), static_cast<int32_t>(cr_top[0]),
                      static_cast<int32_t>(cb_top[1]), static_cast<int32_t>(cb_top[0]));
    const __m128i lower =
        _mm_set_epi32(static_cast<int32_t>(cr_bottom[1]), static_cast<int32_t>(cr_bottom[0]),
                      static_cast<int32_t>(cb_bottom[1]), static_cast<int32_t>(cb_bottom[0]));
    for (int y = 0; y < 4; ++y) {
      StoreRow(dst16, y, upper);
      StoreRow(dst16, 4 + y, lower);
    }
  }
}
