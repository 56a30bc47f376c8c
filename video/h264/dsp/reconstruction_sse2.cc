#include "video/h264/dsp/reconstruction_sse2.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "video/h264/dsp/level_scale_table.h"
#include "video/h264/dsp/simd_rows.h"

namespace h264 {
namespace {

// One stage of the inverse transform on four vectors d0..d3 (8.5.12.2), every operation
// saturating at 16 bits; round adds 32 to the even terms before the butterflies.
void TransformStage(__m128i &d0, __m128i &d1, __m128i &d2, __m128i &d3, bool round) {
  __m128i e0 = _mm_adds_epi16(d0, d2);
  __m128i e1 = _mm_subs_epi16(d0, d2);
  const __m128i e2 = _mm_subs_epi16(_mm_srai_epi16(d1, 1), d3);
  const __m128i e3 = _mm_adds_epi16(d1, _mm_srai_epi16(d3, 1));
  if (round) {
    const __m128i thirty_two = _mm_set1_epi16(32);
    e0 = _mm_adds_epi16(e0, thirty_two);
    e1 = _mm_adds_epi16(e1, thirty_two);
  }
  d0 = _mm_adds_epi16(e0, e3);
  d1 = _mm_adds_epi16(e1, e2);
  d2 = _mm_subs_epi16(e1, e2);
  d3 = _mm_subs_epi16(e0, e3);
}

// From two vectors of two rows each to four vectors of one column each, in the low lanes.
void RowsToColumns(__m128i rows01, __m128i rows23, __m128i (&c)[4]) {
  const __m128i t0 = _mm_unpacklo_epi16(rows01, rows23); // r0c0 r2c0 r0c1 r2c1 ...
  const __m128i t1 = _mm_unpackhi_epi16(rows01, rows23); // r1c0 r3c0 r1c1 r3c1 ...
  const __m128i columns01 = _mm_unpacklo_epi16(t0, t1);
  const __m128i columns23 = _mm_unpackhi_epi16(t0, t1);
  c[0] = columns01;
  c[1] = _mm_unpackhi_epi64(columns01, columns01);
  c[2] = columns23;
  c[3] = _mm_unpackhi_epi64(columns23, columns23);
}

// The residual rows: full transform of the scaled coefficients, left in coeffs too.
void Residual(int16_t *coeffs, const int16_t *dc, int32_t qp, __m128i &rows01, __m128i &rows23) {
  const int16_t *factors = LevelScale4x4Table[qp];
  __m128i low = _mm_mullo_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(coeffs)),
                                _mm_load_si128(reinterpret_cast<const __m128i *>(factors)));
  const __m128i high =
      _mm_mullo_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(coeffs + 8)),
                      _mm_load_si128(reinterpret_cast<const __m128i *>(factors + 8)));
  if (dc)
    low = _mm_insert_epi16(low, *dc, 0);
  // Along the rows: the vectors hold one column each, lanes being rows.
  __m128i d[4];
  RowsToColumns(low, high, d);
  TransformStage(d[0], d[1], d[2], d[3], false);
  // Down the columns: transpose so that each vector holds one row.
  const __m128i t0 = _mm_unpacklo_epi16(d[0], d[1]); // f0r0 f1r0 f0r1 f1r1 ...
  const __m128i t1 = _mm_unpacklo_epi16(d[2], d[3]);
  const __m128i rows_a = _mm_unpacklo_epi32(t0, t1); // row 0 | row 1
  const __m128i rows_b = _mm_unpackhi_epi32(t0, t1); // row 2 | row 3
  __m128i r0 = rows_a, r1 = _mm_unpackhi_epi64(rows_a, rows_a);
  __m128i r2 = rows_b, r3 = _mm_unpackhi_epi64(rows_b, rows_b);
  TransformStage(r0, r1, r2, r3, true);
  rows01 = _mm_srai_epi16(_mm_unpacklo_epi64(r0, r1), 6);
  rows23 = _mm_srai_epi16(_mm_unpacklo_epi64(r2, r3), 6);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(coeffs), rows01);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(coeffs + 8), rows23);
}

// Two rows of four prediction samples, widened.
__m128i PredictionRows(const uint8_t *pred, ptrdiff_t step) {
  return _mm_unpacklo_epi8(_mm_unpacklo_epi32(LoadRow4(pred), LoadRow4(pred + step)),
                           _mm_setzero_si128());
}

void StoreTwoRows(uint8_t *dst, ptrdiff_t step, __m128i samples) {
  StoreRow<4>(dst, samples);
  StoreRow<4>(dst + step, _mm_srli_si128(samples, 4));
}

} // namespace

void DequantTransformAdd4x4Sse2(const uint8_t *pred, int16_t *coeffs, const int16_t *dc,
                                uint8_t *dst, int32_t pred_step, int32_t dst_step, int32_t qp,
                                int32_t ac) {
  __m128i rows01, rows23;
  if (ac) {
    Residual(coeffs, dc, qp, rows01, rows23);
  } else {
    const int32_t scaled_dc = dc ? *dc : coeffs[0] * LevelScale4x4Table[qp][0];
    const int16_t flat = static_cast<int16_t>((static_cast<int16_t>(scaled_dc) + 32) >> 6);
    rows01 = rows23 = _mm_set1_epi16(flat);
  }
  const ptrdiff_t in = pred_step, out = dst_step;
  // All four prediction rows are read before the first row is written: they may be the same.
  const __m128i pred01 = PredictionRows(pred, in);
  const __m128i pred23 = PredictionRows(pred + 2 * in, in);
  const __m128i samples =
      _mm_packus_epi16(_mm_adds_epi16(pred01, rows01), _mm_adds_epi16(pred23, rows23));
  StoreTwoRows(dst, out, samples);
  StoreTwoRows(dst + 2 * out, out, _mm_srli_si128(samples, 8));
}

void CopyBlock8x8Sse2(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step) {
  for (int row = 0; row < 8; ++row) {
    StoreRow<8>(dst + static_cast<ptrdiff_t>(row) * dst_step,
                LoadRow8(src + static_cast<ptrdiff_t>(row) * src_step));
  }
}

void CopyBlock16x16Sse2(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step) {
  const bool aligned = ((reinterpret_cast<uintptr_t>(src) | reinterpret_cast<uintptr_t>(dst) |
                         static_cast<uint32_t>(src_step) | static_cast<uint32_t>(dst_step)) &
                        15) == 0;
  for (int row = 0; row < 16; ++row) {
    const uint8_t *from = src + static_cast<ptrdiff_t>(row) * src_step;
    uint8_t *to = dst + static_cast<ptrdiff_t>(row) * dst_step;
    if (aligned) {
      _mm_store_si128(reinterpret_cast<__m128i *>(to),
                      _mm_load_si128(reinterpret_cast<const __m128i *>(from)));
    } else {
      StoreRow<16>(to, LoadRow16(from));
    }
  }
}

} // namespace h264
