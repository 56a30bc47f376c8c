// The deblocking filter of ITU-T H.264 8.7.2.3 and 8.7.2.4 on up to sixteen lines at once, for
// the SSE2 and SSSE3 builds. Internal linkage: each build compiles its own copy. Decisions are
// taken on bytes, one lane per line, and so is the arithmetic of every filter but the strong
// luma one, which is widened to 16-bit lanes. A line
// whose bS is 4 takes the strong filter, on any edge; for the strengths the deblocking pass
// gives (4 only on a whole macroblock edge) this is the standard's choice.
#pragma once

#include <emmintrin.h>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "video/h264/dsp/simd_rows.h"

namespace {

// Samples p3..q3 of the lines across one edge, one byte lane per line.
struct EdgeLines {
  __m128i p3, p2, p1, p0, q0, q1, q2, q3;
};

// Per-line strengths and clipping values, and the biased thresholds of the edge.
struct EdgeStrength {
  __m128i bs, tc0;
  __m128i alpha_bias, beta_bias, gap_bias; // 127 - t, t being alpha, beta, (alpha >> 2) + 2
};

inline __m128i Select(__m128i mask, __m128i if_set, __m128i if_clear) {
  return _mm_or_si128(_mm_and_si128(mask, if_set), _mm_andnot_si128(mask, if_clear));
}

// |a - b| < t on bytes: 127 - |a - b| and 127 - t both lie in -128..127 for every a, b and t,
// so one signed comparison is exact; t = 0 fails every line.
inline __m128i Below(__m128i a, __m128i b, __m128i bias) {
  const __m128i distance = _mm_sub_epi8(_mm_max_epu8(a, b), _mm_min_epu8(a, b));
  return _mm_cmpgt_epi8(_mm_sub_epi8(_mm_set1_epi8(127), distance), bias);
}

inline __m128i Bias(int threshold) { return _mm_set1_epi8(static_cast<char>(127 - threshold)); }

inline bool Any(__m128i mask) { return _mm_movemask_epi8(mask) != 0; }

// One half (lines 0..7 or 8..15) of a byte vector in 16-bit lanes.
template <int kHalf> __m128i Widen(__m128i bytes) {
  if constexpr (kHalf == 0)
    return _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
  else
    return _mm_unpackhi_epi8(bytes, _mm_setzero_si128());
}

// The normal filter's arithmetic stays in byte lanes, exact: each average of two samples is
// (a + b + 1) >> 1 (pavgb), less (a ^ b) & 1 where the floor is needed.
inline __m128i FloorAverage(__m128i a, __m128i b) {
  return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

// Clip3(-tc, tc, (((q0 - p0) << 2) + (p1 - q1) + 4) >> 3) added to p0 and taken from q0, each
// clipped to 0..255. The raw value is ((q0 - p0) + 1 + ((p1 - q1) >> 2)) >> 1, taken as
// ((q0 - p0) >> 1) plus ((q0 - p0) & 1) + 1 + ((p1 - q1) >> 2), halved; every term is kept
// with a bias of 128, and a sum saturated to -128..127 still clips the same for tc <= 27.
inline void ApplyDelta(const __m128i p1, const __m128i p0, const __m128i q0, const __m128i q1,
                       const __m128i tc, __m128i *new_p0, __m128i *new_q0) {
  const __m128i ones = _mm_set1_epi8(-1), bias = _mm_set1_epi8(-128);
  // 128 + ((p1 - q1) >> 1), then 128 + ((p1 - q1) >> 2)
  const __m128i quarter =
      _mm_avg_epu8(_mm_avg_epu8(p1, _mm_xor_si128(q1, ones)), _mm_set1_epi8(127));
  const __m128i half = _mm_avg_epu8(q0, _mm_xor_si128(p0, ones)); // 128 + ((q0 - p0) >> 1)
  const __m128i odd = _mm_and_si128(_mm_xor_si128(q0, p0), _mm_set1_epi8(1));
  const __m128i rest = _mm_avg_epu8(quarter, _mm_or_si128(odd, bias));
  const __m128i biased = _mm_xor_si128(
      _mm_adds_epi8(_mm_xor_si128(half, bias), _mm_xor_si128(rest, bias)), bias); // 128 + delta
  const __m128i up = _mm_min_epu8(_mm_subs_epu8(biased, bias), tc);
  const __m128i down = _mm_min_epu8(_mm_subs_epu8(bias, biased), tc);
  *new_p0 = _mm_subs_epu8(_mm_adds_epu8(p0, up), down);
  *new_q0 = _mm_subs_epu8(_mm_adds_epu8(q0, down), up);
}

// p1 + Clip3(-tc0, tc0, (p2 + half - (p1 << 1)) >> 1), half being (p0 + q0 + 1) >> 1: that is
// (p2 + half) >> 1 clipped to p1 - tc0 .. p1 + tc0.
inline __m128i NormalOuter(__m128i p2, __m128i p1, __m128i half, __m128i tc0) {
  return _mm_min_epu8(_mm_max_epu8(FloorAverage(p2, half), _mm_subs_epu8(p1, tc0)),
                      _mm_adds_epu8(p1, tc0));
}

// (2 p1 + p0 + q1 + 2) >> 2
inline __m128i ThreeTap(__m128i p1, __m128i p0, __m128i q1) {
  return _mm_avg_epu8(p1, FloorAverage(p0, q1));
}

// The bS < 4 luma results: p0, q0, p1, q1 (the last two where ap and aq hold).
inline void NormalLuma(const EdgeLines &l, const EdgeStrength &s, __m128i ap, __m128i aq,
                       __m128i (&out)[4]) {
  // The masks are -1 where set, so subtracting them adds one.
  const __m128i tc = _mm_sub_epi8(_mm_sub_epi8(s.tc0, ap), aq);
  ApplyDelta(l.p1, l.p0, l.q0, l.q1, tc, &out[0], &out[1]);
  const __m128i half = _mm_avg_epu8(l.p0, l.q0);
  out[2] = NormalOuter(l.p2, l.p1, half, s.tc0);
  out[3] = NormalOuter(l.q2, l.q1, half, s.tc0);
}

// The bS 4 luma results of one half, p side; called with the sides exchanged for q:
// the strong p0, p1, p2.
template <int kHalf>
void StrongLuma(__m128i p3b, __m128i p2b, __m128i p1b, __m128i p0b, __m128i q0b, __m128i q1b,
                __m128i (&out)[3]) {
  const __m128i p3 = Widen<kHalf>(p3b), p2 = Widen<kHalf>(p2b), p1 = Widen<kHalf>(p1b);
  const __m128i p0 = Widen<kHalf>(p0b), q0 = Widen<kHalf>(q0b), q1 = Widen<kHalf>(q1b);
  const __m128i two = _mm_set1_epi16(2), four = _mm_set1_epi16(4);
  const __m128i p1_p0_q0 = _mm_add_epi16(p1, _mm_add_epi16(p0, q0));
  // (p2 + 2 p1 + 2 p0 + 2 q0 + q1 + 4) >> 3
  out[0] = _mm_srli_epi16(
      _mm_add_epi16(_mm_add_epi16(p2, _mm_slli_epi16(p1_p0_q0, 1)), _mm_add_epi16(q1, four)), 3);
  // (p2 + p1 + p0 + q0 + 2) >> 2
  out[1] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(p2, p1_p0_q0), two), 2);
  // (2 p3 + 3 p2 + p1 + p0 + q0 + 4) >> 3
  out[2] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(_mm_add_epi16(p3, p2), 1), p2),
                                        _mm_add_epi16(p1_p0_q0, four)),
                          3);
}

// Packs the two halves' results back to bytes, clipping to 0..255.
template <int kHalves> __m128i Pack(__m128i low, __m128i high) {
  return _mm_packus_epi16(low, kHalves == 2 ? high : low);
}

// filterSamplesFlag per line: bS not 0 and the three sample gaps below alpha and beta.
inline __m128i FilterMask(const EdgeLines &l, const EdgeStrength &s) {
  const __m128i inactive = _mm_cmpeq_epi8(s.bs, _mm_setzero_si128());
  const __m128i gaps =
      _mm_and_si128(Below(l.p0, l.q0, s.alpha_bias),
                    _mm_and_si128(Below(l.p1, l.p0, s.beta_bias), Below(l.q1, l.q0, s.beta_bias)));
  return _mm_andnot_si128(inactive, gaps);
}

// Filters kHalves * 8 luma lines in place; false when none of them is filtered.
template <int kHalves> bool FilterLumaLines(EdgeLines &l, const EdgeStrength &s) {
  const __m128i filter = FilterMask(l, s);
  if (!Any(filter))
    return false;
  const EdgeLines in = l;
  const __m128i ap = Below(in.p2, in.p0, s.beta_bias);
  const __m128i aq = Below(in.q2, in.q0, s.beta_bias);
  const __m128i strong_lines = _mm_and_si128(filter, _mm_cmpeq_epi8(s.bs, _mm_set1_epi8(4)));
  const __m128i normal_lines = _mm_andnot_si128(strong_lines, filter);

  if (Any(normal_lines)) {
    __m128i normal[4];
    NormalLuma(in, s, ap, aq, normal);
    l.p0 = Select(normal_lines, normal[0], l.p0);
    l.q0 = Select(normal_lines, normal[1], l.q0);
    l.p1 = Select(_mm_and_si128(normal_lines, ap), normal[2], l.p1);
    l.q1 = Select(_mm_and_si128(normal_lines, aq), normal[3], l.q1);
  }

  if (Any(strong_lines)) {
    const __m128i small_gap = Below(in.p0, in.q0, s.gap_bias);
    const __m128i strong_p = _mm_and_si128(ap, small_gap);
    const __m128i strong_q = _mm_and_si128(aq, small_gap);
    __m128i p_low[3], p_high[3], q_low[3], q_high[3];
    StrongLuma<0>(in.p3, in.p2, in.p1, in.p0, in.q0, in.q1, p_low);
    StrongLuma<0>(in.q3, in.q2, in.q1, in.q0, in.p0, in.p1, q_low);
    if constexpr (kHalves == 2) {
      StrongLuma<1>(in.p3, in.p2, in.p1, in.p0, in.q0, in.q1, p_high);
      StrongLuma<1>(in.q3, in.q2, in.q1, in.q0, in.p0, in.p1, q_high);
    }
    const __m128i sp = _mm_and_si128(strong_lines, strong_p);
    const __m128i sq = _mm_and_si128(strong_lines, strong_q);
    l.p0 = Select(
        strong_lines,
        Select(strong_p, Pack<kHalves>(p_low[0], p_high[0]), ThreeTap(in.p1, in.p0, in.q1)), l.p0);
    l.q0 = Select(
        strong_lines,
        Select(strong_q, Pack<kHalves>(q_low[0], q_high[0]), ThreeTap(in.q1, in.q0, in.p1)), l.q0);
    l.p1 = Select(sp, Pack<kHalves>(p_low[1], p_high[1]), l.p1);
    l.q1 = Select(sq, Pack<kHalves>(q_low[1], q_high[1]), l.q1);
    l.p2 = Select(sp, Pack<kHalves>(p_low[2], p_high[2]), l.p2);
    l.q2 = Select(sq, Pack<kHalves>(q_low[2], q_high[2]), l.q2);
  }
  return true;
}

// The chroma filter changes p0 and q0 only; tC is tC0 + 1.
inline bool FilterChromaLines(EdgeLines &l, const EdgeStrength &s) {
  const __m128i filter = FilterMask(l, s);
  if (!Any(filter))
    return false;
  const __m128i strong = _mm_cmpeq_epi8(s.bs, _mm_set1_epi8(4));
  __m128i p0, q0;
  ApplyDelta(l.p1, l.p0, l.q0, l.q1, _mm_add_epi8(s.tc0, _mm_set1_epi8(1)), &p0, &q0);
  p0 = Select(strong, ThreeTap(l.p1, l.p0, l.q1), p0);
  q0 = Select(strong, ThreeTap(l.q1, l.q0, l.p1), q0);
  l.p0 = Select(filter, p0, l.p0);
  l.q0 = Select(filter, q0, l.q0);
  return true;
}

// Four bytes, each repeated for the four (luma) or two (chroma) lines of its segment.
inline __m128i PerLuma4Lines(const uint8_t *bytes) {
  const __m128i pairs = _mm_unpacklo_epi8(LoadRow4(bytes), LoadRow4(bytes));
  return _mm_unpacklo_epi16(pairs, pairs);
}

inline __m128i PerChroma2Lines(const uint8_t *bytes) {
  return _mm_unpacklo_epi8(LoadRow4(bytes), LoadRow4(bytes));
}

inline EdgeStrength LumaStrength(const uint8_t *alpha, const uint8_t *beta, const uint8_t *tc0,
                                 const uint8_t *bs, int edge) {
  const int side = edge == 0 ? 0 : 1;
  return {PerLuma4Lines(bs + 4 * edge), PerLuma4Lines(tc0 + 4 * edge), Bias(alpha[side]),
          Bias(beta[side]), Bias((alpha[side] >> 2) + 2)};
}

// The upper eight lanes get bS 0, so that they are never filtered.
inline EdgeStrength ChromaStrength(const uint8_t *alpha, const uint8_t *beta, const uint8_t *tc0,
                                   const uint8_t *bs, int edge) {
  return {PerChroma2Lines(bs + 8 * edge), PerChroma2Lines(tc0 + 4 * edge), Bias(alpha[edge]),
          Bias(beta[edge]), Bias((alpha[edge] >> 2) + 2)};
}

// The same strengths for the lines of both chroma planes: Cb in the lower eight lanes, Cr in the
// upper.
inline EdgeStrength BothChromaStrength(const uint8_t *alpha, const uint8_t *beta,
                                       const uint8_t *tc0, const uint8_t *bs, int edge) {
  EdgeStrength s = ChromaStrength(alpha, beta, tc0, bs, edge);
  s.bs = _mm_unpacklo_epi64(s.bs, s.bs);
  s.tc0 = _mm_unpacklo_epi64(s.tc0, s.tc0);
  return s;
}

inline bool AllZero(const uint8_t *bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, sizeof(word));
  return word == 0;
}

// Sixteen rows of the eight samples p3..q3 to eight vectors of one position each: rows 0..7
// from `top` on, rows 8..15 from `bottom` on.
inline EdgeLines LoadAcrossVerticalEdge(const uint8_t *top, const uint8_t *bottom,
                                        ptrdiff_t stride) {
  __m128i pairs[8];
  for (int i = 0; i < 8; ++i) {
    const uint8_t *row = (i < 4 ? top : bottom) + (2 * (i & 3)) * stride;
    pairs[i] = _mm_unpacklo_epi8(LoadRow8(row), LoadRow8(row + stride));
  }
  __m128i quads[8]; // [2k]: columns 0..3 of rows 4k..4k+3, [2k + 1]: columns 4..7
  for (int k = 0; k < 4; ++k) {
    quads[2 * k] = _mm_unpacklo_epi16(pairs[2 * k], pairs[2 * k + 1]);
    quads[2 * k + 1] = _mm_unpackhi_epi16(pairs[2 * k], pairs[2 * k + 1]);
  }
  __m128i columns[8];
  for (int c = 0; c < 2; ++c) {
    // Two columns each of rows 0..7 and of rows 8..15.
    const __m128i top_low = _mm_unpacklo_epi32(quads[c], quads[2 + c]);
    const __m128i top_high = _mm_unpackhi_epi32(quads[c], quads[2 + c]);
    const __m128i bottom_low = _mm_unpacklo_epi32(quads[4 + c], quads[6 + c]);
    const __m128i bottom_high = _mm_unpackhi_epi32(quads[4 + c], quads[6 + c]);
    columns[4 * c + 0] = _mm_unpacklo_epi64(top_low, bottom_low);
    columns[4 * c + 1] = _mm_unpackhi_epi64(top_low, bottom_low);
    columns[4 * c + 2] = _mm_unpacklo_epi64(top_high, bottom_high);
    columns[4 * c + 3] = _mm_unpackhi_epi64(top_high, bottom_high);
  }
  return {columns[0], columns[1], columns[2], columns[3],
          columns[4], columns[5], columns[6], columns[7]};
}

// The inverse: eight position vectors back to sixteen rows of eight samples.
inline void StoreAcrossVerticalEdge(const EdgeLines &l, uint8_t *top, uint8_t *bottom,
                                    ptrdiff_t stride) {
  const __m128i columns[8] = {l.p3, l.p2, l.p1, l.p0, l.q0, l.q1, l.q2, l.q3};
  for (int half = 0; half < 2; ++half) {
    __m128i pairs[4]; // columns 2k, 2k + 1 of the eight rows of this half
    for (int k = 0; k < 4; ++k) {
      pairs[k] = half == 0 ? _mm_unpacklo_epi8(columns[2 * k], columns[2 * k + 1])
                           : _mm_unpackhi_epi8(columns[2 * k], columns[2 * k + 1]);
    }
    const __m128i left_top = _mm_unpacklo_epi16(pairs[0], pairs[1]); // columns 0..3, rows 0..3
    const __m128i left_bottom = _mm_unpackhi_epi16(pairs[0], pairs[1]);
    const __m128i right_top = _mm_unpacklo_epi16(pairs[2], pairs[3]); // columns 4..7
    const __m128i right_bottom = _mm_unpackhi_epi16(pairs[2], pairs[3]);
    const __m128i rows[4] = {_mm_unpacklo_epi32(left_top, right_top),
                             _mm_unpackhi_epi32(left_top, right_top),
                             _mm_unpacklo_epi32(left_bottom, right_bottom),
                             _mm_unpackhi_epi32(left_bottom, right_bottom)};
    uint8_t *first = half == 0 ? top : bottom;
    for (int k = 0; k < 4; ++k) {
      StoreRow<8>(first + (2 * k) * stride, rows[k]);
      StoreRow<8>(first + (2 * k + 1) * stride, _mm_unpackhi_epi64(rows[k], rows[k]));
    }
  }
}

// Transposes sixteen vectors of sixteen bytes in place: four rounds of interleaving vector i
// with vector i + 8.
inline void Transpose16x16(__m128i (&v)[16]) {
  for (int round = 0; round < 4; ++round) {
    __m128i out[16];
    for (int i = 0; i < 8; ++i) {
      out[2 * i] = _mm_unpacklo_epi8(v[i], v[i + 8]);
      out[2 * i + 1] = _mm_unpackhi_epi8(v[i], v[i + 8]);
    }
    for (int i = 0; i < 16; ++i)
      v[i] = out[i];
  }
}

// The four columns of sixteen rows at `left`, one vector per column.
inline void LoadFourColumns(const uint8_t *left, ptrdiff_t stride, __m128i (&columns)[4]) {
  __m128i pairs[8]; // rows 2k and 2k + 1, interleaved
  for (int k = 0; k < 8; ++k)
    pairs[k] =
        _mm_unpacklo_epi8(LoadRow4(left + 2 * k * stride), LoadRow4(left + (2 * k + 1) * stride));
  __m128i quads[4]; // rows 4j..4j + 3, four bytes per column
  for (int j = 0; j < 4; ++j)
    quads[j] = _mm_unpacklo_epi16(pairs[2 * j], pairs[2 * j + 1]);
  const __m128i top01 = _mm_unpacklo_epi32(quads[0], quads[1]); // columns 0, 1 of rows 0..7
  const __m128i top23 = _mm_unpackhi_epi32(quads[0], quads[1]);
  const __m128i bottom01 = _mm_unpacklo_epi32(quads[2], quads[3]);
  const __m128i bottom23 = _mm_unpackhi_epi32(quads[2], quads[3]);
  columns[0] = _mm_unpacklo_epi64(top01, bottom01);
  columns[1] = _mm_unpackhi_epi64(top01, bottom01);
  columns[2] = _mm_unpacklo_epi64(top23, bottom23);
  columns[3] = _mm_unpackhi_epi64(top23, bottom23);
}

// The inverse of LoadFourColumns.
inline void StoreFourColumns(const __m128i (&columns)[4], uint8_t *left, ptrdiff_t stride) {
  const __m128i top01 = _mm_unpacklo_epi8(columns[0], columns[1]); // rows 0..7
  const __m128i bottom01 = _mm_unpackhi_epi8(columns[0], columns[1]);
  const __m128i top23 = _mm_unpacklo_epi8(columns[2], columns[3]);
  const __m128i bottom23 = _mm_unpackhi_epi8(columns[2], columns[3]);
  const __m128i quads[4] = {_mm_unpacklo_epi16(top01, top23), _mm_unpackhi_epi16(top01, top23),
                            _mm_unpacklo_epi16(bottom01, bottom23),
                            _mm_unpackhi_epi16(bottom01, bottom23)};
  for (int j = 0; j < 4; ++j)
    for (int r = 0; r < 4; ++r) {
      const int32_t row = _mm_cvtsi128_si32(r == 0   ? quads[j]
                                            : r == 1 ? _mm_srli_si128(quads[j], 4)
                                            : r == 2 ? _mm_srli_si128(quads[j], 8)
                                                     : _mm_srli_si128(quads[j], 12));
      std::memcpy(left + (4 * j + r) * stride, &row, sizeof(row));
    }
}

// All four vertical luma edges on one transposed copy of the macroblock and the four columns
// left of it, for macroblocks that filter three edges or more: two transposes in all, where
// each edge on its own takes two of eight columns.
inline void LumaVerticalEdgesTransposed(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                        const uint8_t *beta, const uint8_t *tc0,
                                        const uint8_t *bs) {
  const bool left_edge = !AllZero(bs); // else the columns left may lie outside the picture
  __m128i columns[20];                 // columns[c + 4] is column c
  __m128i left[4];
  if (left_edge) {
    LoadFourColumns(pixels - 4, stride, left);
    for (int c = 0; c < 4; ++c)
      columns[c] = left[c];
  }
  __m128i block[16];
  for (int r = 0; r < 16; ++r)
    block[r] = LoadRow16(pixels + static_cast<ptrdiff_t>(r) * stride);
  Transpose16x16(block);
  for (int c = 0; c < 16; ++c)
    columns[4 + c] = block[c];
  bool filtered = false, left_filtered = false;
  for (int edge = 0; edge < 4; ++edge) {
    if (AllZero(bs + 4 * edge))
      continue;
    __m128i *at = columns + 4 * edge;
    EdgeLines lines{at[0], at[1], at[2], at[3], at[4], at[5], at[6], at[7]};
    if (!FilterLumaLines<2>(lines, LumaStrength(alpha, beta, tc0, bs, edge)))
      continue;
    at[1] = lines.p2;
    at[2] = lines.p1;
    at[3] = lines.p0;
    at[4] = lines.q0;
    at[5] = lines.q1;
    at[6] = lines.q2;
    filtered = true;
    left_filtered |= edge == 0;
  }
  if (left_filtered) {
    for (int c = 0; c < 4; ++c)
      left[c] = columns[c];
    StoreFourColumns(left, pixels - 4, stride);
  }
  if (!filtered)
    return;
  for (int c = 0; c < 16; ++c)
    block[c] = columns[4 + c];
  Transpose16x16(block);
  for (int r = 0; r < 16; ++r)
    StoreRow<16>(pixels + static_cast<ptrdiff_t>(r) * stride, block[r]);
}

// Luma edges at x = 0, 4, 8, 12.
inline void LumaVerticalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                              const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  int active = 0;
  for (int edge = 0; edge < 4; ++edge)
    active += AllZero(bs + 4 * edge) ? 0 : 1;
  if (active >= 3)
    return LumaVerticalEdgesTransposed(pixels, stride, alpha, beta, tc0, bs);
  for (int edge = 0; edge < 4; ++edge) {
    if (AllZero(bs + 4 * edge))
      continue; // the p side may lie outside the picture
    uint8_t *left = pixels + 4 * edge - 4;
    uint8_t *bottom = left + 8 * static_cast<ptrdiff_t>(stride);
    EdgeLines lines = LoadAcrossVerticalEdge(left, bottom, stride);
    if (FilterLumaLines<2>(lines, LumaStrength(alpha, beta, tc0, bs, edge)))
      StoreAcrossVerticalEdge(lines, left, bottom, stride);
  }
}

// Luma edges at y = 0, 4, 8, 12.
inline void LumaHorizontalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  for (int edge = 0; edge < 4; ++edge) {
    if (AllZero(bs + 4 * edge))
      continue;
    uint8_t *q0 = pixels + static_cast<ptrdiff_t>(4 * edge) * stride;
    auto row = [&](int offset) { return q0 + static_cast<ptrdiff_t>(offset) * stride; };
    EdgeLines lines{LoadRow16(row(-4)), LoadRow16(row(-3)), LoadRow16(row(-2)), LoadRow16(row(-1)),
                    LoadRow16(row(0)),  LoadRow16(row(1)),  LoadRow16(row(2)),  LoadRow16(row(3))};
    if (!FilterLumaLines<2>(lines, LumaStrength(alpha, beta, tc0, bs, edge)))
      continue;
    StoreRow<16>(row(-3), lines.p2);
    StoreRow<16>(row(-2), lines.p1);
    StoreRow<16>(row(-1), lines.p0);
    StoreRow<16>(row(0), lines.q0);
    StoreRow<16>(row(1), lines.q1);
    StoreRow<16>(row(2), lines.q2);
  }
}

// p1, p0, q0, q1 of the eight rows across a chroma vertical edge, one byte lane per row in
// the lower half of each vector; `left` points at p1 of the first row.
inline EdgeLines LoadAcrossChromaVerticalEdge(const uint8_t *left, ptrdiff_t stride) {
  __m128i pairs[4];
  for (int k = 0; k < 4; ++k)
    pairs[k] =
        _mm_unpacklo_epi8(LoadRow4(left + 2 * k * stride), LoadRow4(left + (2 * k + 1) * stride));
  const __m128i top = _mm_unpacklo_epi16(pairs[0], pairs[1]);    // rows 0..3, by column
  const __m128i bottom = _mm_unpacklo_epi16(pairs[2], pairs[3]); // rows 4..7
  const __m128i columns01 = _mm_unpacklo_epi32(top, bottom);
  const __m128i columns23 = _mm_unpackhi_epi32(top, bottom);
  const __m128i p1 = columns01, q0 = columns23;
  const __m128i p0 = _mm_unpackhi_epi64(columns01, columns01);
  const __m128i q1 = _mm_unpackhi_epi64(columns23, columns23);
  return {p1, p1, p1, p0, q0, q1, q1, q1};
}

// Writes p0 and q0 of eight rows back from the byte lanes `first` onwards (0 or 8).
inline void StoreChromaVerticalEdge(const EdgeLines &l, int first, uint8_t *left,
                                    ptrdiff_t stride) {
  alignas(16) uint8_t p0_q0[32]; // p0 and q0 of each row
  _mm_store_si128(reinterpret_cast<__m128i *>(p0_q0), _mm_unpacklo_epi8(l.p0, l.q0));
  _mm_store_si128(reinterpret_cast<__m128i *>(p0_q0 + 16), _mm_unpackhi_epi8(l.p0, l.q0));
  for (int y = 0; y < 8; ++y)
    std::memcpy(left + y * stride + 1, p0_q0 + 2 * (first + y), 2);
}

// Chroma edges at x = 0 and 4 (luma edges 0 and 2); the filter reads p1..q1 only.
inline void ChromaVerticalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  for (int edge = 0; edge < 2; ++edge) {
    if (AllZero(bs + 8 * edge))
      continue;
    uint8_t *left = pixels + 4 * edge - 2;
    EdgeLines lines = LoadAcrossChromaVerticalEdge(left, stride);
    if (FilterChromaLines(lines, ChromaStrength(alpha, beta, tc0, bs, edge)))
      StoreChromaVerticalEdge(lines, 0, left, stride);
  }
}

// Both edges of Cb and Cr from one transposed copy of the eight samples from x = -2 on: they
// hold p1..q1 of the edge at x = 0 and of the one at x = 4, which share none.
inline void BothChromaVerticalEdgesTogether(uint8_t *const planes[2], int32_t stride,
                                            const uint8_t *alpha, const uint8_t *beta,
                                            const uint8_t *tc0, const uint8_t *bs) {
  uint8_t *cb = planes[0] - 2, *cr = planes[1] - 2;
  EdgeLines c = LoadAcrossVerticalEdge(cb, cr, stride); // p3..q3 stand for x = -2..5
  EdgeLines left{c.p3, c.p3, c.p3, c.p2, c.p1, c.p0, c.p0, c.p0};
  const bool left_filtered = FilterChromaLines(left, BothChromaStrength(alpha, beta, tc0, bs, 0));
  EdgeLines middle{c.q0, c.q0, c.q0, c.q1, c.q2, c.q3, c.q3, c.q3};
  const bool middle_filtered =
      FilterChromaLines(middle, BothChromaStrength(alpha, beta, tc0, bs, 1));
  if (!left_filtered && !middle_filtered)
    return;
  c.p2 = left.p0;
  c.p1 = left.q0;
  c.q1 = middle.p0;
  c.q2 = middle.q0;
  StoreAcrossVerticalEdge(c, cb, cr, stride);
}

// The same edges of Cb and Cr at once, sixteen rows in one vector.
inline void BothChromaVerticalEdges(uint8_t *const planes[2], int32_t stride, const uint8_t *alpha,
                                    const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  // Without the left edge the samples left of the macroblock may lie outside the picture.
  if (!AllZero(bs) && !AllZero(bs + 8))
    return BothChromaVerticalEdgesTogether(planes, stride, alpha, beta, tc0, bs);
  for (int edge = 0; edge < 2; ++edge) {
    if (AllZero(bs + 8 * edge))
      continue;
    uint8_t *cb = planes[0] + 4 * edge - 2;
    uint8_t *cr = planes[1] + 4 * edge - 2;
    const EdgeLines b = LoadAcrossChromaVerticalEdge(cb, stride);
    const EdgeLines r = LoadAcrossChromaVerticalEdge(cr, stride);
    const __m128i p1 = _mm_unpacklo_epi64(b.p1, r.p1), q1 = _mm_unpacklo_epi64(b.q1, r.q1);
    EdgeLines lines{p1, p1, p1, _mm_unpacklo_epi64(b.p0, r.p0), _mm_unpacklo_epi64(b.q0, r.q0),
                    q1, q1, q1};
    if (!FilterChromaLines(lines, BothChromaStrength(alpha, beta, tc0, bs, edge)))
      continue;
    StoreChromaVerticalEdge(lines, 0, cb, stride);
    StoreChromaVerticalEdge(lines, 8, cr, stride);
  }
}

// Chroma edges at y = 0 and 4.
inline void ChromaHorizontalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                  const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  for (int edge = 0; edge < 2; ++edge) {
    if (AllZero(bs + 8 * edge))
      continue;
    uint8_t *q0 = pixels + static_cast<ptrdiff_t>(4 * edge) * stride;
    auto row = [&](int offset) { return q0 + static_cast<ptrdiff_t>(offset) * stride; };
    const __m128i p1 = LoadRow8(row(-2)), q1 = LoadRow8(row(1));
    EdgeLines lines{p1, p1, p1, LoadRow8(row(-1)), LoadRow8(row(0)), q1, q1, q1};
    if (!FilterChromaLines(lines, ChromaStrength(alpha, beta, tc0, bs, edge)))
      continue;
    StoreRow<8>(row(-1), lines.p0);
    StoreRow<8>(row(0), lines.q0);
  }
}

// The same edges of Cb and Cr at once, eight columns of each in one vector.
inline void BothChromaHorizontalEdges(uint8_t *const planes[2], int32_t stride,
                                      const uint8_t *alpha, const uint8_t *beta, const uint8_t *tc0,
                                      const uint8_t *bs) {
  for (int edge = 0; edge < 2; ++edge) {
    if (AllZero(bs + 8 * edge))
      continue;
    const ptrdiff_t offset = static_cast<ptrdiff_t>(4 * edge) * stride;
    uint8_t *cb = planes[0] + offset;
    uint8_t *cr = planes[1] + offset;
    auto both = [&](int row) {
      return _mm_unpacklo_epi64(LoadRow8(cb + row * stride), LoadRow8(cr + row * stride));
    };
    const __m128i p1 = both(-2), q1 = both(1);
    EdgeLines lines{p1, p1, p1, both(-1), both(0), q1, q1, q1};
    if (!FilterChromaLines(lines, BothChromaStrength(alpha, beta, tc0, bs, edge)))
      continue;
    StoreRow<8>(cb - stride, lines.p0);
    StoreRow<8>(cb, lines.q0);
    StoreRow<8>(cr - stride, _mm_unpackhi_epi64(lines.p0, lines.p0));
    StoreRow<8>(cr, _mm_unpackhi_epi64(lines.q0, lines.q0));
  }
}

} // namespace
