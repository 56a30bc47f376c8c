#include "video/h264/dsp/chroma_interp_ssse3.h"

#include <tmmintrin.h>

#include <cstddef>
#include <cstdint>

#include "video/h264/dsp/simd_rows.h"

namespace {

enum class Offset { kNone, kHorizontal, kVertical, kBoth };

// Two byte weights (first, second) for the unsigned-by-signed multiply-add; each is at most 64.
__m128i WeightPair(int first, int second) {
  return _mm_set1_epi16(static_cast<int16_t>((second << 8) | first));
}

// The sample pairs (row[x], row[x + next]) of one output row, interleaved.
template <int kWidth> __m128i Pairs(const uint8_t *row, ptrdiff_t next) {
  return _mm_unpacklo_epi8(LoadRow<kWidth>(row), LoadRow<kWidth>(row + next));
}

// Weighted sums rounded and shifted: (sum + (1 << (shift - 1))) >> shift, packed to bytes.
__m128i RoundToBytes(__m128i sums, int shift) {
  const __m128i rounded =
      _mm_sra_epi16(_mm_add_epi16(sums, _mm_set1_epi16(static_cast<int16_t>(1 << (shift - 1)))),
                    _mm_cvtsi32_si128(shift));
  return _mm_packus_epi16(rounded, rounded);
}

template <int kWidth, Offset kOffset> void ChromaInterp(const ChromaInterpParams *params) {
  // Locals, since every store could otherwise alias the record.
  const uint8_t *const source = params->source;
  const ptrdiff_t step = params->source_step;
  uint8_t *const destination = params->destination;
  const ptrdiff_t destination_step = params->destination_step;
  const int32_t height = params->height;
  const int dx = params->dx;
  const int dy = params->dy;
  const __m128i across = WeightPair(8 - dx, dx);
  const __m128i down = WeightPair(8 - dy, dy);
  const __m128i top = WeightPair((8 - dx) * (8 - dy), dx * (8 - dy));
  const __m128i bottom = WeightPair((8 - dx) * dy, dx * dy);
  // The lower pairs of one output row are the upper pairs of the next.
  __m128i upper_pairs = kOffset == Offset::kBoth ? Pairs<kWidth>(source, 1) : _mm_setzero_si128();
  // Every block has an even number of rows.
#pragma GCC unroll 2
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t *row = source + y * step;
    __m128i out;
    if constexpr (kOffset == Offset::kNone) {
      out = LoadRow<kWidth>(row);
    } else if constexpr (kOffset == Offset::kHorizontal) {
      out = RoundToBytes(_mm_maddubs_epi16(Pairs<kWidth>(row, 1), across), 3);
    } else if constexpr (kOffset == Offset::kVertical) {
      out = RoundToBytes(_mm_maddubs_epi16(Pairs<kWidth>(row, step), down), 3);
    } else {
      // Every partial sum is at most 64 * 255, so the 16-bit additions cannot overflow.
      const __m128i lower_pairs = Pairs<kWidth>(row + step, 1);
      out = RoundToBytes(_mm_add_epi16(_mm_maddubs_epi16(upper_pairs, top),
                                       _mm_maddubs_epi16(lower_pairs, bottom)),
                         6);
      upper_pairs = lower_pairs;
    }
    StoreRow<kWidth>(destination + y * destination_step, out);
  }
}

#define CHROMA_WIDTH_ROW(W)                                                                        \
  ChromaInterp<W, Offset::kNone>, ChromaInterp<W, Offset::kHorizontal>,                            \
      ChromaInterp<W, Offset::kVertical>, ChromaInterp<W, Offset::kBoth>

} // namespace

const ChromaInterpKernel ChromaInterpWidthTable[16] = {CHROMA_WIDTH_ROW(2), CHROMA_WIDTH_ROW(4),
                                                       CHROMA_WIDTH_ROW(8), CHROMA_WIDTH_ROW(8)};
