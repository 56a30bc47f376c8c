#include "video/h264/dsp/luma_interp_ssse3.h"

#include <tmmintrin.h>

#include <cstddef>
#include <cstdint>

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

template <int kWidth> Lanes<kWidth> Widen(const uint8_t *p) {
  const __m128i bytes = LoadRow<kWidth>(p);
  const __m128i zero = _mm_setzero_si128();
  Lanes<kWidth> lanes;
  lanes.v[0] = _mm_unpacklo_epi8(bytes, zero);
  if constexpr (kWidth == 16)
    lanes.v[1] = _mm_unpackhi_epi8(bytes, zero);
  return lanes;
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

// The six-tap sums down six widened rows.
template <int kWidth> Lanes<kWidth> VerticalSums(const Lanes<kWidth> (&rows)[6]) {
  const __m128i five = _mm_set1_epi16(5);
  const __m128i twenty = _mm_set1_epi16(20);
  Lanes<kWidth> sums;
  for (int i = 0; i < Lanes<kWidth>::kCount; ++i) {
    const __m128i outer = _mm_add_epi16(rows[0].v[i], rows[5].v[i]);
    const __m128i near = _mm_add_epi16(rows[1].v[i], rows[4].v[i]);
    const __m128i inner = _mm_add_epi16(rows[2].v[i], rows[3].v[i]);
    sums.v[i] = _mm_sub_epi16(_mm_add_epi16(outer, _mm_mullo_epi16(inner, twenty)),
                              _mm_mullo_epi16(near, five));
  }
  return sums;
}

// Clip1((T(S0..S5) + 512) >> 10) of four columns, in 32 bits so that no sum can saturate.
__m128i CentreOfFour(__m128i s01, __m128i s23, __m128i s45) {
  const __m128i outer_left = _mm_set1_epi32(static_cast<int32_t>(0xFFFB0001));
  const __m128i inner = _mm_set1_epi32(0x00140014);
  const __m128i outer_right = _mm_set1_epi32(0x0001FFFB);
  const __m128i sum =
      _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(s01, outer_left), _mm_madd_epi16(s23, inner)),
                    _mm_add_epi32(_mm_madd_epi16(s45, outer_right), _mm_set1_epi32(512)));
  return _mm_srai_epi32(sum, 10);
}

__m128i CentreOfEight(__m128i s0, __m128i s1, __m128i s2, __m128i s3, __m128i s4, __m128i s5) {
  const __m128i low = CentreOfFour(_mm_unpacklo_epi16(s0, s1), _mm_unpacklo_epi16(s2, s3),
                                   _mm_unpacklo_epi16(s4, s5));
  const __m128i high = CentreOfFour(_mm_unpackhi_epi16(s0, s1), _mm_unpackhi_epi16(s2, s3),
                                    _mm_unpackhi_epi16(s4, s5));
  return _mm_packs_epi32(low, high);
}

// j as bytes from the horizontal sums of six rows.
template <int kWidth> __m128i CentreSamples(const Lanes<kWidth> (&sums)[6]) {
  __m128i values[2];
  for (int i = 0; i < Lanes<kWidth>::kCount; ++i) {
    values[i] = CentreOfEight(sums[0].v[i], sums[1].v[i], sums[2].v[i], sums[3].v[i], sums[4].v[i],
                              sums[5].v[i]);
  }
  return _mm_packus_epi16(values[0], kWidth == 16 ? values[1] : values[0]);
}

// The samples a quarter position averages, named as in the standard: G, the full sample; H and
// M, the full samples right of and below it; b, h, m, s and j, the half samples.
enum class Sample { kNone, kG, kRightH, kBelowM, kB, kS, kHalfH, kHalfM, kJ };

template <int kWidth> void Shift(Lanes<kWidth> (&window)[6]) {
  for (int i = 0; i < 5; ++i)
    window[i] = window[i + 1];
}

template <int kWidth, Sample kFirst, Sample kSecond = Sample::kNone>
void LumaInterp(const LumaInterpParams *params) {
  constexpr bool kUsesH = kFirst == Sample::kHalfH || kSecond == Sample::kHalfH;
  constexpr bool kUsesM = kFirst == Sample::kHalfM || kSecond == Sample::kHalfM;
  constexpr bool kUsesJ = kFirst == Sample::kJ || kSecond == Sample::kJ;
  const int32_t height = params->height;
  if (height <= 0)
    return;
  const ptrdiff_t step = params->source_step;
  auto row = [&](int y) { return params->source + y * step; };

  // Windows over rows y - 2 .. y + 3: widened columns 0.. (h) and 1.. (m), horizontal sums (j).
  Lanes<kWidth> h_rows[6], m_rows[6], sums[6];
  for (int k = 0; k < 5; ++k) {
    if constexpr (kUsesH)
      h_rows[k] = Widen<kWidth>(row(k - 2));
    if constexpr (kUsesM)
      m_rows[k] = Widen<kWidth>(row(k - 2) + 1);
    if constexpr (kUsesJ)
      sums[k] = HorizontalSums<kWidth>(row(k - 2));
  }

  for (int y = 0; y < height; ++y) {
    if constexpr (kUsesH)
      h_rows[5] = Widen<kWidth>(row(y + 3));
    if constexpr (kUsesM)
      m_rows[5] = Widen<kWidth>(row(y + 3) + 1);
    if constexpr (kUsesJ)
      sums[5] = HorizontalSums<kWidth>(row(y + 3));

    auto sample = [&](Sample which) -> __m128i {
      switch (which) {
      case Sample::kG:
        return LoadRow<kWidth>(row(y));
      case Sample::kRightH:
        return LoadRow<kWidth>(row(y) + 1);
      case Sample::kBelowM:
        return LoadRow<kWidth>(row(y + 1));
      case Sample::kB:
        return RoundHalfSample<kWidth>(kUsesJ ? sums[2] : HorizontalSums<kWidth>(row(y)));
      case Sample::kS:
        return RoundHalfSample<kWidth>(kUsesJ ? sums[3] : HorizontalSums<kWidth>(row(y + 1)));
      case Sample::kHalfH:
        return RoundHalfSample<kWidth>(VerticalSums<kWidth>(h_rows));
      case Sample::kHalfM:
        return RoundHalfSample<kWidth>(VerticalSums<kWidth>(m_rows));
      case Sample::kJ:
        return CentreSamples<kWidth>(sums);
      case Sample::kNone:
        break;
      }
      return _mm_setzero_si128();
    };
    __m128i out = sample(kFirst);
    if constexpr (kSecond != Sample::kNone)
      out = _mm_avg_epu8(out, sample(kSecond));
    StoreRow<kWidth>(params->destination + y * params->destination_step, out);

    if constexpr (kUsesH)
      Shift(h_rows);
    if constexpr (kUsesM)
      Shift(m_rows);
    if constexpr (kUsesJ)
      Shift(sums);
  }
}

template <int kWidth> void LumaFullSampleCopy(const LumaInterpParams *params) {
  for (int32_t y = 0; y < params->height; ++y) {
    StoreRow<kWidth>(params->destination + y * params->destination_step,
                     LoadRow<kWidth>(params->source + y * params->source_step));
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
