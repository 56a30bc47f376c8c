#include "video/h264/dsp/luma_interp_ssse3.h"

#include <tmmintrin.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "video/h264/dsp/simd_rows.h"

namespace {

// The samples of one block row in 16-bit lanes: one vector for widths 4 and 8, two for 16.
template <int kWidth> struct Lanes {
  static constexpr int kCount = kWidth == 16 ? 2 : 1;
  __m128i v[kCount];
};

// Byte shuffles that set the six-tap pairs (x - 2, x - 1), (x, x + 1) and (x + 2, x + 3) of the
// outputs x = 0..7 side by side, for the byte multiply-add.
struct PairShuffles {
  alignas(16) int8_t pairs[3][16];
};

enum class SourceLayout {
  kSplit,      // bytes 0..7 hold columns -2..5, bytes 8..15 columns 3..10
  kFirstHalf,  // bytes 0..15 hold columns -2..13
  kSecondHalf, // bytes 0..15 hold columns 3..18, for the outputs 8..15
};

constexpr int ByteOfColumn(SourceLayout layout, int column) {
  switch (layout) {
  case SourceLayout::kSplit:
    return column <= 5 ? column + 2 : column + 5;
  case SourceLayout::kFirstHalf:
    return column + 2;
  case SourceLayout::kSecondHalf:
    return column - 3;
  }
  return 0;
}

constexpr PairShuffles BuildPairShuffles(SourceLayout layout) {
  PairShuffles shuffles{};
  const int first_output = layout == SourceLayout::kSecondHalf ? 8 : 0;
  for (int tap = 0; tap < 3; ++tap) {
    for (int x = 0; x < 8; ++x) {
      const int column = first_output + x - 2 + 2 * tap;
      shuffles.pairs[tap][2 * x] = static_cast<int8_t>(ByteOfColumn(layout, column));
      shuffles.pairs[tap][2 * x + 1] = static_cast<int8_t>(ByteOfColumn(layout, column + 1));
    }
  }
  return shuffles;
}

constexpr PairShuffles kSplitShuffles = BuildPairShuffles(SourceLayout::kSplit);
constexpr PairShuffles kFirstHalfShuffles = BuildPairShuffles(SourceLayout::kFirstHalf);
constexpr PairShuffles kSecondHalfShuffles = BuildPairShuffles(SourceLayout::kSecondHalf);

__m128i Shuffle(__m128i bytes, const int8_t *indices) {
  return _mm_shuffle_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i *>(indices)));
}

// Unrounded six-tap sums of eight outputs: bytes (1, -5), (20, 20) and (-5, 1) against the pairs.
// They lie within -2550..10710, so no addition saturates.
__m128i SixTapSums(__m128i source, const PairShuffles &shuffles) {
  const __m128i outer_left = _mm_set1_epi16(static_cast<int16_t>(0xFB01));
  const __m128i centre = _mm_set1_epi16(0x1414);
  const __m128i outer_right = _mm_set1_epi16(0x01FB);
  const __m128i left = _mm_maddubs_epi16(Shuffle(source, shuffles.pairs[0]), outer_left);
  const __m128i middle = _mm_maddubs_epi16(Shuffle(source, shuffles.pairs[1]), centre);
  const __m128i right = _mm_maddubs_epi16(Shuffle(source, shuffles.pairs[2]), outer_right);
  return _mm_add_epi16(_mm_add_epi16(left, middle), right);
}

// Horizontal six-tap sums of columns 0..W-1 of the row at p; reads columns -2..W+2 only.
template <int kWidth> Lanes<kWidth> HorizontalSums(const uint8_t *p) {
  Lanes<kWidth> sums;
  if constexpr (kWidth == 16) {
    sums.v[0] = SixTapSums(LoadRow16(p - 2), kFirstHalfShuffles);
    sums.v[1] = SixTapSums(LoadRow16(p + 3), kSecondHalfShuffles);
  } else {
    const __m128i right = kWidth == 8 ? LoadRow8(p + 3) : LoadRow4(p + 3);
    sums.v[0] = SixTapSums(_mm_unpacklo_epi64(LoadRow8(p - 2), right), kSplitShuffles);
  }
  return sums;
}

// Clip1((sum + 16) >> 5) as bytes.
template <int kWidth> __m128i RoundHalfSample(const Lanes<kWidth> &sums) {
  const __m128i sixteen = _mm_set1_epi16(16);
  const __m128i low = _mm_srai_epi16(_mm_add_epi16(sums.v[0], sixteen), 5);
  if constexpr (kWidth == 16)
    return _mm_packus_epi16(low, _mm_srai_epi16(_mm_add_epi16(sums.v[1], sixteen), 5));
  else
    return _mm_packus_epi16(low, low);
}

// Rows interleaved byte by byte, as the vertical byte multiply-add takes them: one vector for
// widths 4 and 8, the lower and upper halves for 16.
template <int kWidth> Lanes<kWidth> Interleaved(__m128i upper, __m128i lower) {
  Lanes<kWidth> pairs;
  pairs.v[0] = _mm_unpacklo_epi8(upper, lower);
  if constexpr (kWidth == 16)
    pairs.v[1] = _mm_unpackhi_epi8(upper, lower);
  return pairs;
}

// The standard's h of one output row from the interleaved rows (-2, -1), (0, 1) and (2, 3).
template <int kWidth>
__m128i VerticalSixTap(const Lanes<kWidth> &outer_above, const Lanes<kWidth> &centre_pairs,
                       const Lanes<kWidth> &outer_below) {
  const __m128i outer_left = _mm_set1_epi16(static_cast<int16_t>(0xFB01));
  const __m128i centre = _mm_set1_epi16(0x1414);
  const __m128i outer_right = _mm_set1_epi16(0x01FB);
  Lanes<kWidth> sums;
  for (int i = 0; i < Lanes<kWidth>::kCount; ++i)
    sums.v[i] = _mm_add_epi16(_mm_add_epi16(_mm_maddubs_epi16(outer_above.v[i], outer_left),
                                            _mm_maddubs_epi16(centre_pairs.v[i], centre)),
                              _mm_maddubs_epi16(outer_below.v[i], outer_right));
  return RoundHalfSample<kWidth>(sums);
}

// The vertical half samples of columns 0..W-1 below p (the standard's h), from rows -2..3.
template <int kWidth> __m128i VerticalHalfSamples(const uint8_t *p, ptrdiff_t step) {
  auto row = [&](int r) { return LoadRow<kWidth>(p + r * step); };
  return VerticalSixTap<kWidth>(Interleaved<kWidth>(row(-2), row(-1)),
                                Interleaved<kWidth>(row(0), row(1)),
                                Interleaved<kWidth>(row(2), row(3)));
}

// The vertical half samples of consecutive rows from the row at p down: each source row is
// loaded and each pair of rows interleaved once, where a row on its own takes six and three.
template <int kWidth> class VerticalHalfSampleRows {
public:
  VerticalHalfSampleRows(const uint8_t *p, ptrdiff_t step) : next_(p + 3 * step), step_(step) {
    __m128i rows[5];
    for (int r = 0; r < 5; ++r)
      rows[r] = LoadRow<kWidth>(p + (r - 2) * step);
    for (int k = 0; k < 4; ++k)
      pairs_[k] = Interleaved<kWidth>(rows[k], rows[k + 1]);
    last_ = rows[4];
  }
  __m128i Next() {
    const __m128i row = LoadRow<kWidth>(next_);
    next_ += step_;
    pairs_[4] = Interleaved<kWidth>(last_, row);
    last_ = row;
    const __m128i out = VerticalSixTap<kWidth>(pairs_[0], pairs_[2], pairs_[4]);
    for (int k = 0; k < 4; ++k)
      pairs_[k] = pairs_[k + 1];
    return out;
  }

private:
  const uint8_t *next_;
  ptrdiff_t step_;
  Lanes<kWidth> pairs_[5]; // rows (y - 2, y - 1) to (y + 2, y + 3) for output row y
  __m128i last_;
};

// Stands in for the rows above in blocks that take no vertical half samples and must not read
// rows above or below them.
struct NoVerticalRows {
  NoVerticalRows(const uint8_t *, ptrdiff_t) {}
  __m128i Next() { return _mm_setzero_si128(); }
};

// (T(S0..S5) + 512) >> 10 of eight columns in 16-bit lanes, as floor divisions by 4, 4 and 64
// of X - 5Y + 20Z with X = S0 + S5, Y = S1 + S4 and Z = S2 + S3. Only t - Y + Z can leave the
// 16-bit range (by at most 383); it must saturate, which moves the result only where it lies
// beyond 0..255 on the same side and is clipped anyway.
__m128i CentreOfEight(const __m128i *s, int pitch) {
  const __m128i x = _mm_add_epi16(s[0], s[5 * pitch]);
  const __m128i y = _mm_add_epi16(s[pitch], s[4 * pitch]);
  const __m128i z = _mm_add_epi16(s[2 * pitch], s[3 * pitch]);
  __m128i t = _mm_srai_epi16(_mm_sub_epi16(x, y), 2);
  t = _mm_srai_epi16(_mm_adds_epi16(_mm_sub_epi16(t, y), z), 2);
  return _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(t, z), _mm_set1_epi16(32)), 6);
}

// Rows of horizontal sums that the centre kernels filter down: rows -2..kRows+2 of a pass.
constexpr int kRowsPerPass = 16;

template <int kWidth> struct SumRows { Lanes<kWidth> rows[kRowsPerPass + 5]; };

// j as bytes for the output row whose sums start at row r - 2 of the scratch.
template <int kWidth> __m128i CentreSamples(const SumRows<kWidth> &scratch, int r) {
  constexpr int kPitch = Lanes<kWidth>::kCount;
  const __m128i *first = scratch.rows[r].v;
  const __m128i low = CentreOfEight(first, kPitch);
  if constexpr (kWidth == 16)
    return _mm_packus_epi16(low, CentreOfEight(first + 1, kPitch));
  else
    return _mm_packus_epi16(low, low);
}

// The samples a quarter position averages, named as in the standard: G, the full sample; H and
// M, the full samples right of and below it; b, h, m, s and j, the half samples.
enum class Sample { kNone, kG, kRightH, kBelowM, kB, kS, kHalfH, kHalfM, kJ };

template <int kWidth, Sample kFirst, Sample kSecond = Sample::kNone>
void LumaInterp(const LumaInterpParams *params) {
  constexpr bool kUsesJ = kFirst == Sample::kJ || kSecond == Sample::kJ;
  // Locals, since every byte store could otherwise alias the record.
  const uint8_t *const source = params->source;
  const ptrdiff_t step = params->source_step;
  uint8_t *const destination = params->destination;
  const ptrdiff_t destination_step = params->destination_step;
  const int32_t height = params->height;

  constexpr bool kUsesM = kFirst == Sample::kHalfM || kSecond == Sample::kHalfM;
  constexpr bool kUsesH = kFirst == Sample::kHalfH || kSecond == Sample::kHalfH;
  using VerticalRows =
      std::conditional_t<kUsesH || kUsesM, VerticalHalfSampleRows<kWidth>, NoVerticalRows>;
  SumRows<kWidth> scratch;
  for (int32_t pass = 0; pass < height; pass += kRowsPerPass) {
    const int32_t rows = height - pass < kRowsPerPass ? height - pass : kRowsPerPass;
    const uint8_t *top = source + pass * step;
    if constexpr (kUsesJ) {
      for (int r = 0; r < rows + 5; ++r)
        scratch.rows[r] = HorizontalSums<kWidth>(top + (r - 2) * step);
    }
    // A block takes h or m, never both; its rows come one per output row, in order.
    VerticalRows vertical(top + (kUsesM ? 1 : 0), step);
    for (int32_t y = 0; y < rows; ++y) {
      const uint8_t *row = top + y * step;
      auto sample = [&](Sample which) -> __m128i {
        switch (which) {
        case Sample::kG:
          return LoadRow<kWidth>(row);
        case Sample::kRightH:
          return LoadRow<kWidth>(row + 1);
        case Sample::kBelowM:
          return LoadRow<kWidth>(row + step);
        case Sample::kB:
          return RoundHalfSample<kWidth>(kUsesJ ? scratch.rows[y + 2]
                                                : HorizontalSums<kWidth>(row));
        case Sample::kS:
          return RoundHalfSample<kWidth>(kUsesJ ? scratch.rows[y + 3]
                                                : HorizontalSums<kWidth>(row + step));
        case Sample::kHalfH:
        case Sample::kHalfM:
          return vertical.Next();
        case Sample::kJ:
          return CentreSamples<kWidth>(scratch, y);
        case Sample::kNone:
          break;
        }
        return _mm_setzero_si128();
      };
      __m128i out = sample(kFirst);
      if constexpr (kSecond != Sample::kNone)
        out = _mm_avg_epu8(out, sample(kSecond));
      StoreRow<kWidth>(destination + (pass + y) * destination_step, out);
    }
  }
}

template <int kWidth> void LumaFullSampleCopy(const LumaInterpParams *params) {
  const uint8_t *const source = params->source;
  const ptrdiff_t step = params->source_step;
  uint8_t *const destination = params->destination;
  const ptrdiff_t destination_step = params->destination_step;
  const int32_t height = params->height;
  // A skipped or full-sample block is most of what a picture predicts.
#pragma GCC unroll 4
  for (int32_t y = 0; y < height; ++y)
    StoreRow<kWidth>(destination + y * destination_step, LoadRow<kWidth>(source + y * step));
}

// The centre's horizontal sums cover the horizontal block's rows too: one set serves both.
template <int kWidth> void LumaHalfSamples(const LumaHalfSampleParams *params) {
  const ptrdiff_t step = params->source_step;
  const uint8_t *const vertical_top = params->source + params->row_shift * step;
  const uint8_t *const centre_top = vertical_top + params->column_shift;
  // Locals, since every store could otherwise alias the record.
  uint8_t *const horizontal = params->horizontal;
  uint8_t *const vertical = params->vertical;
  uint8_t *const centre = params->centre;
  const ptrdiff_t destination_step = params->destination_step;
  const int32_t height = params->height;
  // Scratch row of the horizontal block's first row.
  const int32_t horizontal_first = 2 - static_cast<int32_t>(params->row_shift);
  SumRows<kWidth> scratch;
  for (int32_t r = 0; r < height + 5; ++r)
    scratch.rows[r] = HorizontalSums<kWidth>(centre_top + (r - 2) * step);
  for (int32_t y = 0; y < height; ++y) {
    StoreRow<kWidth>(horizontal + y * destination_step,
                     RoundHalfSample<kWidth>(scratch.rows[y + horizontal_first]));
    StoreRow<kWidth>(vertical + y * destination_step,
                     VerticalHalfSamples<kWidth>(vertical_top + y * step, step));
    StoreRow<kWidth>(centre + y * destination_step, CentreSamples<kWidth>(scratch, y));
  }
}

using S = Sample;

#define LUMA_WIDTH_ROW(W)                                                                          \
  LumaFullSampleCopy<W>, LumaInterp<W, S::kB, S::kG>, LumaInterp<W, S::kB>,                        \
      LumaInterp<W, S::kB, S::kRightH>, LumaInterp<W, S::kHalfH, S::kG>,                           \
      LumaInterp<W, S::kB, S::kHalfH>, LumaInterp<W, S::kB, S::kJ>,                                \
      LumaInterp<W, S::kB, S::kHalfM>, LumaInterp<W, S::kHalfH>, LumaInterp<W, S::kHalfH, S::kJ>,  \
      LumaInterp<W, S::kJ>, LumaInterp<W, S::kHalfM, S::kJ>, LumaInterp<W, S::kHalfH, S::kBelowM>, \
      LumaInterp<W, S::kS, S::kHalfH>, LumaInterp<W, S::kS, S::kJ>,                                \
      LumaInterp<W, S::kS, S::kHalfM>

} // namespace

// Slots in the order G, a, b, c, d, e, f, g, h, i, j, k, n, p, q, r.
const LumaInterpKernel LumaInterpWidthTable[64] = {LUMA_WIDTH_ROW(4), LUMA_WIDTH_ROW(8),
                                                   LUMA_WIDTH_ROW(16), LUMA_WIDTH_ROW(16)};

void LumaHalfSamplesSsse3(const LumaHalfSampleParams *params) {
  switch (params->width) {
  case 4:
    return LumaHalfSamples<4>(params);
  case 8:
    return LumaHalfSamples<8>(params);
  default:
    return LumaHalfSamples<16>(params);
  }
}
