/*
 * Turns the difference between source and predicted pixels into quantised 4x4 levels, and levels
 * back into pixels. SwH264BuildQuant derives multipliers, rounding and drop limits from a QP; the
 * macroblock quantisers transform blocks in pairs, apply that record and return a mask of the
 * blocks with levels, which the matching reconstruct function takes along with the levels. Blocks
 * are numbered in raster order, block 0 having the mask's highest bit: 0x8000 for luma, 8 for
 * chroma. DC levels of intra 16x16 luma and of chroma travel outside the mask.
 */
#include "video/h264/encoder/sw_h264_transform.h"

#include <emmintrin.h>

#include <cstring>

#include "video/h264/decoder/qp_tables.h"
#include "video/h264/dsp/kernel_dispatch.h"

namespace {

// Rows are qp % 6, columns the three position classes of a 4x4 block: row and column both even,
// one odd, both odd. The classes differ because the transform's rows have different gains.
const int32_t kQuantMul[6][3] = {{13107, 8066, 5243}, {11916, 7490, 4660}, {10082, 6554, 4194},
                                 {9362, 5825, 3647},  {8192, 5243, 3355},  {7282, 4559, 2893}};

// Rows for QP 10..51.
const int32_t kQuantRoundingP[42] = {11665, 12868, 14071, 15273, 16476, 17679, 17740, 17801, 17863,
                                     17924, 17985, 17445, 16904, 16364, 15823, 15283, 15198, 15113,
                                     15027, 14942, 14857, 15667, 16478, 17288, 18099, 18909, 19213,
                                     19517, 19822, 20126, 20430, 16344, 12259, 8173,  4088,  4088,
                                     4088,  4088,  4088,  4088,  4088,  4088};
// Rounding is in 65536ths of a level. At QP 28, where the first multiplier is 1024, a magnitude
// becomes level 1 from 41 in an intra slice (24153) and from 50 otherwise (15027).
const int32_t kQuantRoundingI[42] = {30550, 8845,  14271, 19698, 25124, 30550, 29556, 28562, 27569,
                                     26575, 25581, 25284, 24988, 24691, 24395, 24098, 24116, 24134,
                                     24153, 24171, 24189, 24010, 23832, 23653, 23475, 23296, 23569,
                                     23842, 24115, 24388, 24661, 19729, 14797, 9865,  4933,  24661,
                                     3499,  6997,  10495, 13993, 17491, 17491};
const int32_t kZeroBlockLimit[42] = {31878, 33578, 35278, 36978, 38678, 40378, 41471, 42563, 43656,
                                     44748, 45841, 46432, 47024, 47615, 48207, 48798, 49354, 49911,
                                     50467, 51024, 51580, 51580, 51580, 51580, 51580, 51580, 52222,
                                     52864, 53506, 54148, 54790, 45955, 37120, 28286, 19451, 10616,
                                     9326,  8036,  6745,  5455,  4165,  4165};
const int32_t kZeroQuadLimit[42] = {45352, 41100, 36848, 32597, 28345, 24093, 25904, 27715, 29525,
                                    31336, 33147, 33429, 33711, 33994, 34276, 34558, 32902, 31246,
                                    29590, 27934, 26278, 26989, 27700, 28412, 29123, 29834, 29038,
                                    28242, 27445, 26649, 25853, 23440, 21028, 18615, 16203, 13790,
                                    11137, 8484,  5832,  3179,  526,   526};

// QPs below 10 share the first row and QPs above 51 the last: 4 gives row 0, 28 gives row 18.
int32_t TableRow(int32_t qp) { return (qp < 10 ? 10 : qp > 51 ? 51 : qp) - 10; }

int16_t ClampLevel(int32_t level) {
  return static_cast<int16_t>(level > kMaxCodableLevel    ? kMaxCodableLevel
                              : level < -kMaxCodableLevel ? -kMaxCodableLevel
                                                          : level);
}

// Raster block b of a 16x16 area: top-left offset in a 16-wide buffer.
int32_t BlockOffset16(int32_t b) { return (b >> 2) * 64 + (b & 3) * 4; }

} // namespace

int32_t SwH264ChromaQp(int32_t qp) { return ChromaQp(qp, 0); }

void SwH264BuildQuant(SwH264QuantRecord *record, int32_t qp, bool intra_slice) {
  const int32_t per = qp / 6;
  const int32_t rem = qp % 6;
  const int32_t row = TableRow(qp);
  record->qp = qp;
  record->rounding = intra_slice ? kQuantRoundingI[row] : kQuantRoundingP[row];
  for (int c = 0; c < 3; ++c) {
    // Putting the QP's scale into mul lets the quantiser shift by a fixed 16: QP 28 has per 4 and
    // rem 4, so 2 x 8192 >> 4 = 1024.
    const int32_t mul = (2 * kQuantMul[rem][c]) >> per;
    record->mul[c] = mul;
    // Each limit is the largest magnitude with magnitude x mul + table entry at most 98303. At QP
    // 28 that is 47836 / 1024 = 46 for a block and 68713 / 1024 = 67 for an 8x8 quad. At QP 10 the
    // order is reversed, 8 and 6, so there the quad test drops nothing more.
    const int32_t zero_room = 98303 - kZeroBlockLimit[row];
    const int32_t quad_room = 98303 - kZeroQuadLimit[row];
    record->zero_limit[c] = mul > 0 ? zero_room / mul : 65535;
    record->quad_limit[c] = mul > 0 ? quad_room / mul : 65535;
  }
}

namespace {

// The forward core transform of the residual rows d (lanes 0-3 one block, 4-7 the block to its
// right): rows of raster coefficients, block 0 in out[0], block 1 in out[1] when asked.
void ForwardTransformRows(const __m128i d[4], int16_t *out0, int16_t *out1) {
  // Vertical pass: lanes are columns, results vertical frequencies.
  __m128i t0 = _mm_add_epi16(d[0], d[3]), t3 = _mm_sub_epi16(d[0], d[3]);
  __m128i t1 = _mm_add_epi16(d[1], d[2]), t2 = _mm_sub_epi16(d[1], d[2]);
  // The sums and differences apply the rows 1 1 1 1, 2 1 -1 -2, 1 -1 -1 1 and 1 -2 2 -1, doubling
  // by addition. A flat residual of 1 gives 4 here and 16 after the horizontal pass, all of it in
  // coefficient 0.
  const __m128i e0 = _mm_add_epi16(t0, t1), e2 = _mm_sub_epi16(t0, t1);
  const __m128i e1 = _mm_add_epi16(_mm_add_epi16(t3, t3), t2);
  const __m128i e3 = _mm_sub_epi16(t3, _mm_add_epi16(t2, t2));
  // Per block, columns of vertical frequencies; then both blocks' column j in one register.
  const __m128i low01 = _mm_unpacklo_epi16(e0, e1), low23 = _mm_unpacklo_epi16(e2, e3);
  const __m128i high01 = _mm_unpackhi_epi16(e0, e1), high23 = _mm_unpackhi_epi16(e2, e3);
  const __m128i left01 = _mm_unpacklo_epi32(low01, low23),
                left23 = _mm_unpackhi_epi32(low01, low23);
  const __m128i right01 = _mm_unpacklo_epi32(high01, high23);
  const __m128i right23 = _mm_unpackhi_epi32(high01, high23);
  const __m128i c0 = _mm_unpacklo_epi64(left01, right01), c1 = _mm_unpackhi_epi64(left01, right01);
  const __m128i c2 = _mm_unpacklo_epi64(left23, right23), c3 = _mm_unpackhi_epi64(left23, right23);
  // Horizontal pass: lanes are vertical frequencies, results horizontal ones.
  t0 = _mm_add_epi16(c0, c3);
  t3 = _mm_sub_epi16(c0, c3);
  t1 = _mm_add_epi16(c1, c2);
  t2 = _mm_sub_epi16(c1, c2);
  const __m128i f0 = _mm_add_epi16(t0, t1), f2 = _mm_sub_epi16(t0, t1);
  const __m128i f1 = _mm_add_epi16(_mm_add_epi16(t3, t3), t2);
  const __m128i f3 = _mm_sub_epi16(t3, _mm_add_epi16(t2, t2));
  // Transposes back, so that each store holds two raster rows; the low lanes are the left block,
  // the high lanes the right one.
  __m128i a = _mm_unpacklo_epi16(f0, f1), b = _mm_unpacklo_epi16(f2, f3);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out0), _mm_unpacklo_epi32(a, b));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out0 + 8), _mm_unpackhi_epi32(a, b));
  if (!out1)
    return;
  a = _mm_unpackhi_epi16(f0, f1);
  b = _mm_unpackhi_epi16(f2, f3);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out1), _mm_unpacklo_epi32(a, b));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out1 + 8), _mm_unpackhi_epi32(a, b));
}

} // namespace

void SwH264ForwardTransform4x4(const uint8_t *source, int32_t source_stride, const uint8_t *pred16,
                               int16_t coefficients[16]) {
  // Residuals of at most 255 stay within 16 bits: 6 x 255 after the first pass, 6 x 1530 after
  // the second.
  const __m128i zero = _mm_setzero_si128();
  __m128i d[4];
  for (int y = 0; y < 4; ++y) {
    int32_t s, p;
    memcpy(&s, source + y * source_stride, 4);
    memcpy(&p, pred16 + 16 * y, 4);
    d[y] = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(s), zero),
                         _mm_unpacklo_epi8(_mm_cvtsi32_si128(p), zero));
  }
  ForwardTransformRows(d, coefficients, nullptr);
}

void SwH264ForwardTransformPair(const uint8_t *source, int32_t source_stride, const uint8_t *pred16,
                                int16_t left[16], int16_t right[16]) {
  const __m128i zero = _mm_setzero_si128();
  __m128i d[4];
  for (int y = 0; y < 4; ++y) {
    const __m128i s =
        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(source + y * source_stride));
    const __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(pred16 + 16 * y));
    d[y] = _mm_sub_epi16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(p, zero));
  }
  ForwardTransformRows(d, left, right);
}

namespace {

// Per-lane values of the classes for two rows of raster coefficients: a b a b / b c b c.
__m128i ClassLanes(const int32_t values[3]) {
  // Limits may be 65535, which would become -1 in a signed lane and put every coefficient over the
  // limit. Multipliers are at most 2 x 13107 = 26214 and pass unchanged.
  auto v = [](int32_t x) { return static_cast<int16_t>(x > 32767 ? 32767 : x); };
  return _mm_setr_epi16(v(values[0]), v(values[1]), v(values[0]), v(values[1]), v(values[1]),
                        v(values[2]), v(values[1]), v(values[2]));
}

// Lanes from `first` on.
__m128i FirstMask(int32_t first, int half) {
  // Only lane 0 of the first half can be cleared, so any positive first acts as 1: it leaves out
  // the DC and nothing else.
  const __m128i all = _mm_set1_epi16(-1);
  return first > 0 && half == 0 ? _mm_insert_epi16(all, 0, 0) : all;
}

// A record's class lanes, built once for all the blocks of a macroblock.
struct QuantLanes {
  explicit QuantLanes(const SwH264QuantRecord &quant)
      : mul(ClassLanes(quant.mul)), rounding(_mm_set1_epi32(quant.rounding)),
        zero_limit(ClassLanes(quant.zero_limit)), quad_limit(ClassLanes(quant.quad_limit)) {}
  __m128i mul, rounding, zero_limit, quad_limit;
};

// Returns the number of nonzero levels and writes all 16, so levels needs no clearing beforehand.
// Each is (|c| x mul + rounding) >> 16 with the sign put back: for mul 1024 and rounding 15027, 50
// gives 66227 >> 16 = 1 and 49 gives 65203 >> 16 = 0.
int32_t QuantizeWithLanes(const int16_t coefficients[16], int16_t levels[16], __m128i mul,
                          __m128i rounding, int32_t first) {
  const __m128i most = _mm_set1_epi16(kMaxCodableLevel);
  // 1 in every 16-bit lane whose level is zero, summed over both halves.
  __m128i zeros = _mm_setzero_si128();
  for (int half = 0; half < 2; ++half) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(coefficients + 8 * half));
    const __m128i sign = _mm_srai_epi16(c, 15);
    const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(c, sign), sign);
    // 32-bit products from the low and high halves of the 16-bit multiplies.
    const __m128i low = _mm_mullo_epi16(magnitude, mul);
    const __m128i high = _mm_mulhi_epu16(magnitude, mul);
    const __m128i p0 = _mm_srli_epi32(_mm_add_epi32(_mm_unpacklo_epi16(low, high), rounding), 16);
    const __m128i p1 = _mm_srli_epi32(_mm_add_epi32(_mm_unpackhi_epi16(low, high), rounding), 16);
    __m128i level = _mm_min_epi16(_mm_packs_epi32(p0, p1), most);
    // Masked before counting, so a left-out DC counts as zero and cannot mark the block as coded.
    level = _mm_and_si128(level, FirstMask(first, half));
    zeros = _mm_sub_epi16(zeros, _mm_cmpeq_epi16(level, _mm_setzero_si128()));
    level = _mm_sub_epi16(_mm_xor_si128(level, sign), sign);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(levels + 8 * half), level);
  }
  // The sum comes in two halves, one per 8 bytes: with 3 nonzero levels they might be 6 and 7, and
  // 16 - 6 - 7 = 3.
  const __m128i sums = _mm_sad_epu8(zeros, _mm_setzero_si128());
  return 16 - _mm_cvtsi128_si32(sums) - _mm_extract_epi16(sums, 4);
}

bool WithinLimitLanes(const int16_t coefficients[16], __m128i limit, int32_t first) {
  for (int half = 0; half < 2; ++half) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(coefficients + 8 * half));
    const __m128i sign = _mm_srai_epi16(c, 15);
    const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(c, sign), sign);
    const __m128i over = _mm_and_si128(_mm_cmpgt_epi16(magnitude, limit), FirstMask(first, half));
    if (_mm_movemask_epi8(over) != 0)
      return false;
  }
  return true;
}

} // namespace

int32_t SwH264QuantizeBlock(const int16_t coefficients[16], int16_t levels[16],
                            const SwH264QuantRecord &quant, int32_t first) {
  return QuantizeWithLanes(coefficients, levels, ClassLanes(quant.mul),
                           _mm_set1_epi32(quant.rounding), first);
}

bool SwH264BlockWithinLimit(const int16_t coefficients[16], const int32_t limits[3],
                            int32_t first) {
  return WithinLimitLanes(coefficients, ClassLanes(limits), first);
}

// Levels are zeroed first and again when a quad is dropped, so a block without its mask bit has 16
// zero levels. If only blocks 0 and 5 have levels, the result is 0x8000 | 0x0400 = 0x8400.
uint32_t SwH264QuantizeInterLuma(const uint8_t *source16, const uint8_t *pred16,
                                 int16_t levels[16][16], const SwH264QuantRecord &quant) {
  int16_t coefficients[16][16];
  const QuantLanes lanes(quant);
  uint32_t mask = 0;
  uint32_t within_quad = 0;
  for (int b = 0; b < 16; b += 2) {
    const int32_t offset = BlockOffset16(b);
    SwH264ForwardTransformPair(source16 + offset, 16, pred16 + offset, coefficients[b],
                               coefficients[b + 1]);
  }
  for (int b = 0; b < 16; ++b) {
    memset(levels[b], 0, sizeof(levels[b]));
    // Recorded before the zero test skips ahead, because a quad is dropped only if all four blocks
    // are noted here, empty ones included. This mask has block 0 in bit 0, the opposite order to
    // the returned one.
    if (WithinLimitLanes(coefficients[b], lanes.quad_limit, 0))
      within_quad |= 1u << b;
    // This can drop more than rounding does: at QP 10 with the non-intra rounding, a DC of 7 would
    // become level 1 but lies within the limit of 8.
    if (WithinLimitLanes(coefficients[b], lanes.zero_limit, 0))
      continue;
    if (QuantizeWithLanes(coefficients[b], levels[b], lanes.mul, lanes.rounding, 0) > 0)
      mask |= 0x8000u >> b;
  }
  static const int kQuadBlocks[4][4] = {
      {0, 1, 4, 5}, {2, 3, 6, 7}, {8, 9, 12, 13}, {10, 11, 14, 15}};
  for (const auto &quad : kQuadBlocks) {
    const uint32_t bits = (1u << quad[0]) | (1u << quad[1]) | (1u << quad[2]) | (1u << quad[3]);
    // Weak levels survive only if some block of the quad exceeds the quad limit: at QP 28 with the
    // non-intra rounding, DCs from 50 to 67 have level 1 and are still lost when nothing else in
    // the quad is over.
    if ((within_quad & bits) != bits)
      continue;
    for (int b : quad) {
      memset(levels[b], 0, sizeof(levels[b]));
      mask &= ~(0x8000u >> b);
    }
  }
  return mask;
}

// The DCs are taken unquantised and coded apart, so the mask speaks for the other 15 coefficients
// only. No drop limits apply here, unlike in the inter and chroma paths.
uint32_t SwH264QuantizeIntra16Luma(const uint8_t *source16, const uint8_t *pred16,
                                   int16_t levels[16][16], int16_t dc_levels[16],
                                   const SwH264QuantRecord &quant) {
  int32_t dc[16];
  const QuantLanes lanes(quant);
  uint32_t mask = 0;
  int16_t coefficients[16][16];
  for (int b = 0; b < 16; b += 2) {
    const int32_t offset = BlockOffset16(b);
    SwH264ForwardTransformPair(source16 + offset, 16, pred16 + offset, coefficients[b],
                               coefficients[b + 1]);
  }
  for (int b = 0; b < 16; ++b) {
    dc[b] = coefficients[b][0];
    levels[b][0] = 0;
    if (QuantizeWithLanes(coefficients[b], levels[b], lanes.mul, lanes.rounding, 1) > 0)
      mask |= 0x8000u >> b;
  }
  // 4x4 Hadamard in 32 bits: full-swing residuals exceed 16 bits here.
  int32_t rows[16];
  // A DC reaches 16 x 255 = 4080 and the sum of sixteen 65280; times a multiplier of at most 26214
  // that still fits in 32 bits.
  for (int y = 0; y < 4; ++y) {
    const int32_t *d = dc + 4 * y;
    const int32_t s01 = d[0] + d[1], d01 = d[0] - d[1], s23 = d[2] + d[3], d23 = d[2] - d[3];
    rows[4 * y + 0] = s01 + s23;
    rows[4 * y + 1] = s01 - s23;
    rows[4 * y + 2] = d01 - d23;
    rows[4 * y + 3] = d01 + d23;
  }
  for (int x = 0; x < 4; ++x) {
    const int32_t s01 = rows[x] + rows[4 + x], d01 = rows[x] - rows[4 + x];
    const int32_t s23 = rows[8 + x] + rows[12 + x], d23 = rows[8 + x] - rows[12 + x];
    const int32_t f[4] = {s01 + s23, s01 - s23, d01 - d23, d01 + d23};
    // Rounds to nearest whatever the slice type, 131072 being half of 1 << 18. A flat residual of
    // 1 at QP 28 gives f[0] = 256 in column 0, and (1024 x 256 + 131072) >> 18 = 1.
    for (int y = 0; y < 4; ++y)
      dc_levels[4 * y + x] = ClampLevel((quant.mul[0] * f[y] + 131072) >> 18);
  }
  return mask;
}

uint32_t SwH264QuantizeChroma(const uint8_t *source8, const uint8_t *pred16, int16_t levels[4][16],
                              int16_t dc_levels[4], bool *dc_coded,
                              const SwH264QuantRecord &quant) {
  int32_t dc[4];
  const QuantLanes lanes(quant);
  uint32_t mask = 0;
  int16_t coefficients[4][16];
  // Block 2 starts at row 4: 32 bytes on in the 8-wide source, 64 in the 16-wide prediction.
  for (int b = 0; b < 4; b += 2)
    SwH264ForwardTransformPair(source8 + 16 * b, 8, pred16 + 32 * b, coefficients[b],
                               coefficients[b + 1]);
  for (int b = 0; b < 4; ++b) {
    // Saved before the limit test, which ignores the DC: a block whose other coefficients are
    // dropped still contributes to dc_levels.
    dc[b] = coefficients[b][0];
    memset(levels[b], 0, sizeof(levels[b]));
    if (WithinLimitLanes(coefficients[b], lanes.zero_limit, 1))
      continue;
    if (QuantizeWithLanes(coefficients[b], levels[b], lanes.mul, lanes.rounding, 1) > 0)
      mask |= 8u >> b;
  }
  const int32_t f[4] = {dc[0] + dc[1] + dc[2] + dc[3], dc[0] - dc[1] + dc[2] - dc[3],
                        dc[0] + dc[1] - dc[2] - dc[3], dc[0] - dc[1] - dc[2] + dc[3]};
  *dc_coded = false;
  for (int i = 0; i < 4; ++i) {
    // The shift rounds down, so negative sums take the complement to round toward zero as positive
    // ones do. With a multiplier of 1024, f of 106 and -106 give 0, while 107 and -107 give 1 and
    // -1.
    const int32_t rounding = f[i] >= 0 ? 43690 : 262144 - 43690;
    dc_levels[i] = ClampLevel((2 * quant.mul[0] * f[i] + rounding) >> 18);
    *dc_coded |= dc_levels[i] != 0;
  }
  return mask;
}

// dst must already hold the prediction, being both input and output of the add. The kernel gets a
// copy of the coefficients, so the caller's levels stay as they are.
void SwH264ReconstructBlock(uint8_t *dst, int32_t stride, const int16_t levels[16], int32_t qp) {
  int16_t coefficients[16];
  memcpy(coefficients, levels, sizeof(coefficients));
  DequantTransformAdd4x4(dst, coefficients, nullptr, dst, stride, stride, qp, 1);
}

void SwH264ReconstructInterLuma(uint8_t *dst, int32_t stride, const uint8_t *pred16,
                                const int16_t levels[16][16], uint32_t mask, int32_t qp) {
  // The whole prediction by rows, then the residual added in place where a block has levels.
  CopyBlock16x16(pred16, 16, dst, stride);
  for (uint32_t coded = mask; coded;) {
    // Mask bit 0x0400 has 21 leading zeros in 32 bits, giving block 5. A bit above 0x8000 would
    // make b negative; the loop condition keeps zero away from __builtin_clz, which is undefined
    // for it.
    const int b = __builtin_clz(coded) - 16;
    coded &= ~(0x8000u >> b);
    uint8_t *out = dst + (b >> 2) * 4 * stride + (b & 3) * 4;
    int16_t coefficients[16];
    memcpy(coefficients, levels[b], sizeof(coefficients));
    DequantTransformAdd4x4(out, coefficients, nullptr, out, stride, stride, qp, 1);
  }
}

void SwH264ReconstructIntra16Luma(uint8_t *dst, int32_t stride, const uint8_t *pred16,
                                  const int16_t levels[16][16], const int16_t dc_levels[16],
                                  uint32_t mask, int32_t qp) {
  int16_t dc[16];
  memcpy(dc, dc_levels, sizeof(dc));
  TransformDequantLumaDc(dc, qp);
  // Every block is visited, mask bit or not, since its DC may be nonzero; the last argument tells
  // whether it has other coefficients.
  for (int b = 0; b < 16; ++b) {
    int16_t coefficients[16];
    memcpy(coefficients, levels[b], sizeof(coefficients));
    DequantTransformAdd4x4(pred16 + BlockOffset16(b), coefficients, &dc[b],
                           dst + (b >> 2) * 4 * stride + (b & 3) * 4, 16, stride, qp,
                           (mask & (0x8000u >> b)) != 0);
  }
}

void SwH264ReconstructChroma(uint8_t *dst, int32_t stride, const uint8_t *pred16,
                             const int16_t levels[4][16], const int16_t dc_levels[4], uint32_t mask,
                             bool dc_coded, int32_t qpc) {
  // dc_coded is tested too because the mask leaves the DCs out. With both clear the prediction is
  // the result, and only the first 8 bytes of each 16-byte prediction row are copied.
  if (!mask && !dc_coded) {
    for (int y = 0; y < 8; ++y)
      memcpy(dst + y * stride, pred16 + 16 * y, 8);
    return;
  }
  int16_t dc[4];
  memcpy(dc, dc_levels, sizeof(dc));
  TransformDequantChromaDc(dc, qpc);
  // A single DC level can reach all four blocks through the DC transform, so none is skipped for a
  // clear mask bit.
  for (int b = 0; b < 4; ++b) {
    int16_t coefficients[16];
    memcpy(coefficients, levels[b], sizeof(coefficients));
    const int32_t x = (b & 1) * 4, y = (b >> 1) * 4;
    DequantTransformAdd4x4(pred16 + 16 * y + x, coefficients, &dc[b], dst + y * stride + x, 16,
                           stride, qpc, (mask & (8u >> b)) != 0);
  }
}
