// The deblocking filter of ITU-T H.264 8.7.2.3 and 8.7.2.4 on eight lines at once, in 16-bit
// lanes, for the SSE2 and SSSE3 builds. Internal linkage: each build compiles its own copy.
// A line whose bS is 4 takes the strong filter, on any edge; for the strengths the deblocking
// pass gives (4 only on a whole macroblock edge) this is the standard's choice.
#pragma once

#include <emmintrin.h>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

#include <cstddef>
#include <cstdint>

#include "video/h264/dsp/simd_rows.h"

namespace {

// Samples p3..q3 of eight lines across one edge, one 16-bit lane per line.
struct EdgeLines {
  __m128i p3, p2, p1, p0, q0, q1, q2, q3;
};

// Per-line thresholds and strengths of the eight lines.
struct EdgeStrength {
  __m128i alpha, beta, bs, tc0;
};

inline __m128i AbsDiff(__m128i a, __m128i b) {
#if defined(__SSSE3__)
  return _mm_abs_epi16(_mm_sub_epi16(a, b));
#else
  return _mm_max_epi16(_mm_sub_epi16(a, b), _mm_sub_epi16(b, a));
#endif
}

inline __m128i Select(__m128i mask, __m128i if_set, __m128i if_clear) {
  return _mm_or_si128(_mm_and_si128(mask, if_set), _mm_andnot_si128(mask, if_clear));
}

inline __m128i Clamp(__m128i value, __m128i low, __m128i high) {
  return _mm_min_epi16(_mm_max_epi16(value, low), high);
}

// filterSamplesFlag: bS not 0 and the three sample gaps below alpha and beta.
inline __m128i FilterMask(const EdgeLines &l, const EdgeStrength &s) {
  const __m128i active = _mm_cmpgt_epi16(s.bs, _mm_setzero_si128());
  const __m128i gap = _mm_cmplt_epi16(AbsDiff(l.p0, l.q0), s.alpha);
  const __m128i p_side = _mm_cmplt_epi16(AbsDiff(l.p1, l.p0), s.beta);
  const __m128i q_side = _mm_cmplt_epi16(AbsDiff(l.q1, l.q0), s.beta);
  return _mm_and_si128(_mm_and_si128(active, gap), _mm_and_si128(p_side, q_side));
}

// Clip3(-tc, tc, (((q0 - p0) << 2) + (p1 - q1) + 4) >> 3).
inline __m128i Delta(const EdgeLines &l, __m128i tc) {
  const __m128i raw =
      _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(_mm_sub_epi16(l.q0, l.p0), 2),
                                                 _mm_sub_epi16(l.p1, l.q1)),
                                   _mm_set1_epi16(4)),
                     3);
  return Clamp(raw, _mm_sub_epi16(_mm_setzero_si128(), tc), tc);
}

inline __m128i ClipPixel(__m128i v) { return Clamp(v, _mm_setzero_si128(), _mm_set1_epi16(255)); }

// (a + b + c + d + rounding) >> shift with 16-bit sums.
inline __m128i Sum4(__m128i a, __m128i b, __m128i c, __m128i d, int rounding) {
  return _mm_add_epi16(_mm_add_epi16(a, b),
                       _mm_add_epi16(c, _mm_add_epi16(d, _mm_set1_epi16(rounding))));
}

// The p side of the bS 4 luma filter, written for p; called with the sides exchanged for q.
struct StrongSide {
  __m128i s0, s1, s2, weak0;
};

inline StrongSide StrongLuma(__m128i p3, __m128i p2, __m128i p1, __m128i p0, __m128i q0,
                             __m128i q1) {
  const __m128i p1_p0_q0 = _mm_add_epi16(p1, _mm_add_epi16(p0, q0));
  StrongSide side;
  // (p2 + 2 p1 + 2 p0 + 2 q0 + q1 + 4) >> 3
  side.s0 = _mm_srai_epi16(Sum4(p2, _mm_slli_epi16(p1_p0_q0, 1), q1, _mm_setzero_si128(), 4), 3);
  // (p2 + p1 + p0 + q0 + 2) >> 2
  side.s1 = _mm_srai_epi16(Sum4(p2, p1_p0_q0, _mm_setzero_si128(), _mm_setzero_si128(), 2), 2);
  // (2 p3 + 3 p2 + p1 + p0 + q0 + 4) >> 3
  side.s2 = _mm_srai_epi16(
      Sum4(_mm_slli_epi16(_mm_add_epi16(p3, p2), 1), p2, p1_p0_q0, _mm_setzero_si128(), 4), 3);
  // (2 p1 + p0 + q1 + 2) >> 2
  side.weak0 = _mm_srai_epi16(Sum4(_mm_slli_epi16(p1, 1), p0, q1, _mm_setzero_si128(), 2), 2);
  return side;
}

// p1 + Clip3(-tc0, tc0, (p2 + ((p0 + q0 + 1) >> 1) - (p1 << 1)) >> 1).
inline __m128i NormalOuter(__m128i p2, __m128i p1, __m128i half, __m128i tc0) {
  const __m128i step =
      _mm_srai_epi16(_mm_sub_epi16(_mm_add_epi16(p2, half), _mm_slli_epi16(p1, 1)), 1);
  return _mm_add_epi16(p1, Clamp(step, _mm_sub_epi16(_mm_setzero_si128(), tc0), tc0));
}

// Filters the eight lines in place; false when none of them is filtered.
inline bool FilterLumaLines(EdgeLines &l, const EdgeStrength &s) {
  const __m128i filter = FilterMask(l, s);
  if (_mm_movemask_epi8(filter) == 0)
    return false;
  const __m128i ap = _mm_cmplt_epi16(AbsDiff(l.p2, l.p0), s.beta);
  const __m128i aq = _mm_cmplt_epi16(AbsDiff(l.q2, l.q0), s.beta);
  const __m128i strong = _mm_cmpeq_epi16(s.bs, _mm_set1_epi16(4));

  // bS below 4; the masks are -1 where set, so subtracting them adds one.
  const __m128i tc = _mm_sub_epi16(_mm_sub_epi16(s.tc0, ap), aq);
  const __m128i delta = Delta(l, tc);
  const __m128i half =
      _mm_srai_epi16(Sum4(l.p0, l.q0, _mm_setzero_si128(), _mm_setzero_si128(), 1), 1);
  const __m128i normal_p0 = ClipPixel(_mm_add_epi16(l.p0, delta));
  const __m128i normal_q0 = ClipPixel(_mm_sub_epi16(l.q0, delta));
  const __m128i normal_p1 = Select(ap, NormalOuter(l.p2, l.p1, half, s.tc0), l.p1);
  const __m128i normal_q1 = Select(aq, NormalOuter(l.q2, l.q1, half, s.tc0), l.q1);

  // bS 4.
  const __m128i small_gap = _mm_cmplt_epi16(
      AbsDiff(l.p0, l.q0), _mm_add_epi16(_mm_srai_epi16(s.alpha, 2), _mm_set1_epi16(2)));
  const __m128i strong_p = _mm_and_si128(ap, small_gap);
  const __m128i strong_q = _mm_and_si128(aq, small_gap);
  const StrongSide p = StrongLuma(l.p3, l.p2, l.p1, l.p0, l.q0, l.q1);
  const StrongSide q = StrongLuma(l.q3, l.q2, l.q1, l.q0, l.p0, l.p1);

  const __m128i strong_lines = _mm_and_si128(filter, strong);
  const __m128i normal_lines = _mm_andnot_si128(strong, filter);
  const __m128i sp = _mm_and_si128(strong_lines, strong_p);
  const __m128i sq = _mm_and_si128(strong_lines, strong_q);
  l.p2 = Select(sp, p.s2, l.p2);
  l.q2 = Select(sq, q.s2, l.q2);
  l.p1 = Select(sp, p.s1, Select(normal_lines, normal_p1, l.p1));
  l.q1 = Select(sq, q.s1, Select(normal_lines, normal_q1, l.q1));
  l.p0 =
      Select(strong_lines, Select(strong_p, p.s0, p.weak0), Select(normal_lines, normal_p0, l.p0));
  l.q0 =
      Select(strong_lines, Select(strong_q, q.s0, q.weak0), Select(normal_lines, normal_q0, l.q0));
  return true;
}

// The chroma filter changes p0 and q0 only; tC is tC0 + 1.
inline bool FilterChromaLines(EdgeLines &l, const EdgeStrength &s) {
  const __m128i filter = FilterMask(l, s);
  if (_mm_movemask_epi8(filter) == 0)
    return false;
  const __m128i strong = _mm_cmpeq_epi16(s.bs, _mm_set1_epi16(4));
  const __m128i delta = Delta(l, _mm_add_epi16(s.tc0, _mm_set1_epi16(1)));
  const __m128i normal_p0 = ClipPixel(_mm_add_epi16(l.p0, delta));
  const __m128i normal_q0 = ClipPixel(_mm_sub_epi16(l.q0, delta));
  const __m128i strong_p0 =
      _mm_srai_epi16(Sum4(_mm_slli_epi16(l.p1, 1), l.p0, l.q1, _mm_setzero_si128(), 2), 2);
  const __m128i strong_q0 =
      _mm_srai_epi16(Sum4(_mm_slli_epi16(l.q1, 1), l.q0, l.p1, _mm_setzero_si128(), 2), 2);
  l.p0 = Select(filter, Select(strong, strong_p0, normal_p0), l.p0);
  l.q0 = Select(filter, Select(strong, strong_q0, normal_q0), l.q0);
  return true;
}

inline __m128i Widen8(__m128i bytes) { return _mm_unpacklo_epi8(bytes, _mm_setzero_si128()); }

// One value per line from bytes that each cover kRepeat consecutive lines.
template <int kRepeat> __m128i PerLine(const uint8_t *bytes) {
  if constexpr (kRepeat == 4) {
    return _mm_set_epi16(bytes[1], bytes[1], bytes[1], bytes[1], bytes[0], bytes[0], bytes[0],
                         bytes[0]);
  } else {
    return _mm_set_epi16(bytes[3], bytes[3], bytes[2], bytes[2], bytes[1], bytes[1], bytes[0],
                         bytes[0]);
  }
}

// Transposes eight rows of eight 16-bit values; its own inverse.
inline void Transpose8x8(__m128i (&r)[8]) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4);
  r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5);
  r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6);
  r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7);
  r[7] = _mm_unpackhi_epi64(b3, b7);
}

inline EdgeLines FromPositions(const __m128i (&v)[8]) {
  return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

inline void ToPositions(const EdgeLines &l, __m128i (&v)[8]) {
  v[0] = l.p3, v[1] = l.p2, v[2] = l.p1, v[3] = l.p0;
  v[4] = l.q0, v[5] = l.q1, v[6] = l.q2, v[7] = l.q3;
}

inline EdgeStrength LumaStrength(const uint8_t *alpha, const uint8_t *beta, const uint8_t *tc0,
                                 const uint8_t *bs, int edge, int half) {
  const int side = edge == 0 ? 0 : 1;
  const int segment = 4 * edge + 2 * half;
  return {_mm_set1_epi16(alpha[side]), _mm_set1_epi16(beta[side]), PerLine<4>(bs + segment),
          PerLine<4>(tc0 + segment)};
}

inline EdgeStrength ChromaStrength(const uint8_t *alpha, const uint8_t *beta, const uint8_t *tc0,
                                   const uint8_t *bs, int edge) {
  return {_mm_set1_epi16(alpha[edge]), _mm_set1_epi16(beta[edge]), PerLine<2>(bs + 8 * edge),
          PerLine<2>(tc0 + 4 * edge)};
}

inline bool AllZero(const uint8_t *bytes, int count) {
  int any = 0;
  for (int i = 0; i < count; ++i)
    any |= bytes[i];
  return any == 0;
}

// Luma edges at x = 0, 4, 8, 12, in two halves of eight rows.
inline void LumaVerticalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                              const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  for (int half = 0; half < 2; ++half) {
    uint8_t *rows = pixels + static_cast<ptrdiff_t>(8 * half) * stride;
    for (int edge = 0; edge < 4; ++edge) {
      if (AllZero(bs + 4 * edge + 2 * half, 2))
        continue; // the p side may lie outside the picture
      uint8_t *left = rows + 4 * edge - 4;
      __m128i v[8];
      for (int y = 0; y < 8; ++y)
        v[y] = Widen8(LoadRow8(left + static_cast<ptrdiff_t>(y) * stride));
      Transpose8x8(v);
      EdgeLines lines = FromPositions(v);
      if (!FilterLumaLines(lines, LumaStrength(alpha, beta, tc0, bs, edge, half)))
        continue;
      ToPositions(lines, v);
      Transpose8x8(v);
      for (int y = 0; y < 8; ++y)
        StoreRow<8>(left + static_cast<ptrdiff_t>(y) * stride, _mm_packus_epi16(v[y], v[y]));
    }
  }
}

// Luma edges at y = 0, 4, 8, 12, in two halves of eight columns.
inline void LumaHorizontalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  for (int edge = 0; edge < 4; ++edge) {
    for (int half = 0; half < 2; ++half) {
      if (AllZero(bs + 4 * edge + 2 * half, 2))
        continue;
      uint8_t *q0 = pixels + static_cast<ptrdiff_t>(4 * edge) * stride + 8 * half;
      auto row = [&](int offset) { return q0 + static_cast<ptrdiff_t>(offset) * stride; };
      EdgeLines lines{Widen8(LoadRow8(row(-4))), Widen8(LoadRow8(row(-3))),
                      Widen8(LoadRow8(row(-2))), Widen8(LoadRow8(row(-1))),
                      Widen8(LoadRow8(row(0))),  Widen8(LoadRow8(row(1))),
                      Widen8(LoadRow8(row(2))),  Widen8(LoadRow8(row(3)))};
      if (!FilterLumaLines(lines, LumaStrength(alpha, beta, tc0, bs, edge, half)))
        continue;
      StoreRow<8>(row(-3), _mm_packus_epi16(lines.p2, lines.p2));
      StoreRow<8>(row(-2), _mm_packus_epi16(lines.p1, lines.p1));
      StoreRow<8>(row(-1), _mm_packus_epi16(lines.p0, lines.p0));
      StoreRow<8>(row(0), _mm_packus_epi16(lines.q0, lines.q0));
      StoreRow<8>(row(1), _mm_packus_epi16(lines.q1, lines.q1));
      StoreRow<8>(row(2), _mm_packus_epi16(lines.q2, lines.q2));
    }
  }
}

// Chroma edges at x = 0 and 4 (luma edges 0 and 2); the filter reads p1..q1 only.
inline void ChromaVerticalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  for (int edge = 0; edge < 2; ++edge) {
    if (AllZero(bs + 8 * edge, 4))
      continue;
    uint8_t *left = pixels + 4 * edge - 2;
    __m128i v[8];
    for (int y = 0; y < 8; ++y)
      v[y] = Widen8(LoadRow4(left + static_cast<ptrdiff_t>(y) * stride));
    Transpose8x8(v);
    EdgeLines lines{v[0], v[0], v[0], v[1], v[2], v[3], v[3], v[3]};
    if (!FilterChromaLines(lines, ChromaStrength(alpha, beta, tc0, bs, edge)))
      continue;
    v[1] = lines.p0;
    v[2] = lines.q0;
    Transpose8x8(v);
    for (int y = 0; y < 8; ++y)
      StoreRow<4>(left + static_cast<ptrdiff_t>(y) * stride, _mm_packus_epi16(v[y], v[y]));
  }
}

// Chroma edges at y = 0 and 4.
inline void ChromaHorizontalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                  const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  for (int edge = 0; edge < 2; ++edge) {
    if (AllZero(bs + 8 * edge, 4))
      continue;
    uint8_t *q0 = pixels + static_cast<ptrdiff_t>(4 * edge) * stride;
    auto row = [&](int offset) { return q0 + static_cast<ptrdiff_t>(offset) * stride; };
    const __m128i p1 = Widen8(LoadRow8(row(-2))), q1 = Widen8(LoadRow8(row(1)));
    EdgeLines lines{p1, p1, p1, Widen8(LoadRow8(row(-1))), Widen8(LoadRow8(row(0))), q1, q1, q1};
    if (!FilterChromaLines(lines, ChromaStrength(alpha, beta, tc0, bs, edge)))
      continue;
    StoreRow<8>(row(-1), _mm_packus_epi16(lines.p0, lines.p0));
    StoreRow<8>(row(0), _mm_packus_epi16(lines.q0, lines.q0));
  }
}

} // namespace
