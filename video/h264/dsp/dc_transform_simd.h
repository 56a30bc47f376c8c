// The Intra 16x16 luma DC and 4:2:0 chroma DC transforms (ITU-T H.264 8.5.10, 8.5.11) in
// vector registers, for the SSE2, SSSE3 and SSE4.1 builds. Internal linkage: each build
// compiles its own copy.
#pragma once

#include <emmintrin.h>
#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

#include <cstdint>

#include "video/h264/dsp/level_scale_table.h"

namespace {

// The Intra 16x16 DC factor: class 0 shifted by max(qp / 6 - 2, 0). Kept here, with internal
// linkage, so that no build's compiled copy serves another.
inline int32_t LumaDcScale(int32_t qp) {
  return kNormAdjust4x4[qp % 6][0] << (qp / 6 > 2 ? qp / 6 - 2 : 0);
}

// The chroma DC factor: class 0 shifted by qpc / 6.
inline int32_t ChromaDcScale(int32_t qpc) { return kNormAdjust4x4[qpc % 6][0] << (qpc / 6); }

// The four signed 16-bit values in the low half of v, widened to 32 bits.
inline __m128i Widen16To32(__m128i v) {
#if defined(__SSE4_1__)
  return _mm_cvtepi16_epi32(v);
#else
  return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
#endif
}

// The low 32 bits of each lane's product.
inline __m128i MultiplyLow32(__m128i a, __m128i b) {
#if defined(__SSE4_1__)
  return _mm_mullo_epi32(a, b);
#else
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
#endif
}

// Eight 32-bit lanes to their low 16 bits, without saturation.
inline __m128i Low16Of32(__m128i a, __m128i b) {
  return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                         _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}

inline void Transpose4x4(__m128i &r0, __m128i &r1, __m128i &r2, __m128i &r3) {
  const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
  const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
  r0 = _mm_unpacklo_epi64(t0, t1);
  r1 = _mm_unpackhi_epi64(t0, t1);
  r2 = _mm_unpacklo_epi64(t2, t3);
  r3 = _mm_unpackhi_epi64(t2, t3);
}

inline void LumaDcTransform(int16_t *block, int32_t qp) {
  const __m128i rows01 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block));
  const __m128i rows23 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 8));
  __m128i r0 = Widen16To32(rows01), r1 = Widen16To32(_mm_srli_si128(rows01, 8));
  __m128i r2 = Widen16To32(rows23), r3 = Widen16To32(_mm_srli_si128(rows23, 8));
  // Down the columns, lanes being columns.
  const __m128i a = _mm_add_epi32(r0, r1), b = _mm_add_epi32(r2, r3);
  const __m128i e = _mm_sub_epi32(r0, r1), g = _mm_sub_epi32(r2, r3);
  r0 = _mm_add_epi32(a, b);
  r1 = _mm_sub_epi32(a, b);
  r2 = _mm_sub_epi32(e, g);
  r3 = _mm_add_epi32(e, g);
  // Along the rows, lanes being rows.
  Transpose4x4(r0, r1, r2, r3);
  const __m128i sum = _mm_add_epi32(r0, r1), diff = _mm_sub_epi32(r0, r1);
  const __m128i sum2 = _mm_add_epi32(r2, r3), diff2 = _mm_sub_epi32(r2, r3);
  __m128i out[4] = {_mm_add_epi32(sum, sum2), _mm_sub_epi32(sum, sum2), _mm_sub_epi32(diff, diff2),
                    _mm_add_epi32(diff, diff2)};
  const int shift = qp < 6 ? 2 : (qp < 12 ? 1 : 0);
  const __m128i scale = _mm_set1_epi32(LumaDcScale(qp));
  const __m128i rounding = _mm_set1_epi32(shift);
  const __m128i count = _mm_cvtsi32_si128(shift);
  for (__m128i &column : out)
    column = _mm_sra_epi32(_mm_add_epi32(MultiplyLow32(column, scale), rounding), count);
  Transpose4x4(out[0], out[1], out[2], out[3]);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(block), Low16Of32(out[0], out[1]));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(block + 8), Low16Of32(out[2], out[3]));
}

inline void ChromaDcTransform(int16_t *block, int32_t qpc) {
  const int32_t c0 = block[0], c1 = block[1], c2 = block[2], c3 = block[3];
  // Each sum is kept to its low 16 bits before the scaling.
  const __m128i f = _mm_setr_epi16(static_cast<int16_t>((c0 + c2) + (c1 + c3)),
                                   static_cast<int16_t>((c0 + c2) - (c1 + c3)),
                                   static_cast<int16_t>((c0 - c2) + (c1 - c3)),
                                   static_cast<int16_t>((c0 - c2) - (c1 - c3)), 0, 0, 0, 0);
  // The factor is below 2^15, so the two 16-bit halves give the exact 32-bit products.
  const __m128i scale = _mm_set1_epi16(static_cast<int16_t>(ChromaDcScale(qpc)));
  const __m128i products = _mm_unpacklo_epi16(_mm_mullo_epi16(f, scale), _mm_mulhi_epi16(f, scale));
  const __m128i scaled = _mm_srai_epi32(products, 1);
  _mm_storel_epi64(reinterpret_cast<__m128i *>(block), Low16Of32(scaled, scaled));
}

} // namespace
