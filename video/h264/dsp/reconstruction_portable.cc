/*
 * Rebuilds 4x4 blocks in scalar code: coefficients are scaled, passed through two butterfly
 * stages, added to the prediction and clipped to bytes. The two DC transforms work in place on
 * blocks of DC values, and their results can enter the 4x4 step through its dc pointer. Products
 * wrap to 16 bits through Low16 while the butterfly sums saturate, and mixing up the two changes
 * results for large input.
 */
#include "video/h264/dsp/reconstruction_portable.h"

#include <cstddef>
#include <cstring>

#include "video/h264/dsp/level_scale_table.h"

namespace h264 {
namespace {

// Keeps the low 16 bits, as a 16-bit vector multiply does: 40000 becomes -25536, where Saturate16
// gives 32767.
int16_t Low16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

int16_t Saturate16(int32_t value) {
  return static_cast<int16_t>(value < -32768 ? -32768 : (value > 32767 ? 32767 : value));
}

int16_t AddSat(int16_t a, int16_t b) { return Saturate16(a + b); }
int16_t SubSat(int16_t a, int16_t b) { return Saturate16(a - b); }

// One stage of the 4x4 inverse transform (8.5.12.2) on four values step apart.
void InverseTransform4(int16_t *d, int step, bool round) {
  // All four inputs are read first because the results overwrite them.
  const int16_t d0 = d[0], d1 = d[step], d2 = d[2 * step], d3 = d[3 * step];
  int16_t e0 = AddSat(d0, d2);
  int16_t e1 = SubSat(d0, d2);
  const int16_t e2 = SubSat(static_cast<int16_t>(d1 >> 1), d3);
  const int16_t e3 = AddSat(d1, static_cast<int16_t>(d3 >> 1));
  // Each output contains exactly one of e0 and e1, so each gets the 32 once, as rounding for the
  // later shift by 6. Adding it after the butterflies could saturate differently.
  if (round) {
    e0 = AddSat(e0, 32);
    e1 = AddSat(e1, 32);
  }
  d[0] = AddSat(e0, e3);
  d[step] = AddSat(e1, e2);
  d[2 * step] = SubSat(e1, e2);
  d[3 * step] = SubSat(e0, e3);
}

uint8_t ClipPixel(int value) {
  return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

void CopyRows(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step, int size) {
  for (int row = 0; row < size; ++row) {
    // The row number is widened before the multiplication, so the offset is not limited to 32
    // bits, and a negative step walks upwards.
    std::memcpy(dst + static_cast<ptrdiff_t>(row) * dst_step,
                src + static_cast<ptrdiff_t>(row) * src_step, size);
  }
}

} // namespace

void TransformDequantLumaDcPortable(int16_t *block, int32_t qp) {
  int32_t c[16];
  for (int k = 0; k < 16; ++k)
    c[k] = block[k];
  // First pass combines the four rows, second pass the four values within each row; sums stay in
  // 32 bits until the final Low16.
  for (int j = 0; j < 4; ++j) {
    const int32_t a = c[j] + c[4 + j], b = c[8 + j] + c[12 + j];
    const int32_t e = c[j] - c[4 + j], g = c[8 + j] - c[12 + j];
    c[j] = a + b;
    c[4 + j] = a - b;
    c[8 + j] = e - g;
    c[12 + j] = e + g;
  }
  for (int i = 0; i < 4; ++i) {
    int32_t *row = c + 4 * i;
    const int32_t sum = row[0] + row[1], diff = row[0] - row[1];
    const int32_t sum2 = row[2] + row[3], diff2 = row[2] - row[3];
    row[0] = sum + sum2;
    row[1] = sum - sum2;
    row[2] = diff - diff2;
    row[3] = diff + diff2;
  }
  const int32_t scale = LumaDcScale(qp);
  // The shift doubles as its own rounding term, since half of 4 is 2 and half of 2 is 1. At qp 3 a
  // product of 7 gives (7 + 2) >> 2 = 2.
  const int shift = qp < 6 ? 2 : (qp < 12 ? 1 : 0);
  for (int k = 0; k < 16; ++k)
    block[k] = Low16((c[k] * scale + shift) >> shift);
}

void TransformDequantChromaDcPortable(int16_t *block, int32_t qpc) {
  const int32_t c0 = block[0], c1 = block[1], c2 = block[2], c3 = block[3];
  const int16_t f[4] = {Low16((c0 + c2) + (c1 + c3)), Low16((c0 + c2) - (c1 + c3)),
                        Low16((c0 - c2) + (c1 - c3)), Low16((c0 - c2) - (c1 - c3))};
  const int32_t scale = ChromaDcScale(qpc);
  for (int k = 0; k < 4; ++k)
    block[k] = Low16((f[k] * scale) >> 1);
}

void DequantTransformAdd4x4Portable(const uint8_t *pred, int16_t *coeffs, const int16_t *dc,
                                    uint8_t *dst, int32_t pred_step, int32_t dst_step, int32_t qp,
                                    int32_t ac) {
  const int16_t *factors = LevelScale4x4Table[qp];
  // A value passed through dc is used as it stands, already scaled, and coeffs[0] is then ignored.
  const int32_t scaled_dc = dc ? *dc : coeffs[0] * factors[0];
  int16_t residual[16];
  // With ac set, coeffs ends up holding the residual; otherwise it is left untouched and its other
  // 15 values are ignored.
  if (ac) {
    for (int k = 0; k < 16; ++k)
      coeffs[k] = Low16(coeffs[k] * factors[k]);
    coeffs[0] = Low16(scaled_dc);
    for (int i = 0; i < 4; ++i)
      InverseTransform4(coeffs + 4 * i, 1, false);
    for (int j = 0; j < 4; ++j)
      InverseTransform4(coeffs + j, 4, true);
    for (int k = 0; k < 16; ++k) {
      coeffs[k] = static_cast<int16_t>(coeffs[k] >> 6);
      residual[k] = coeffs[k];
    }
  } else {
    // A lone DC spreads evenly, so one value serves all 16 samples: 100 gives 132 >> 6 = 2.
    const int16_t flat = static_cast<int16_t>((Low16(scaled_dc) + 32) >> 6);
    for (int16_t &r : residual)
      r = flat;
  }
  // Copied out before the first write, so dst may overlap pred.
  uint8_t predicted[16];
  for (int i = 0; i < 4; ++i)
    std::memcpy(predicted + 4 * i, pred + static_cast<ptrdiff_t>(i) * pred_step, 4);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      dst[static_cast<ptrdiff_t>(i) * dst_step + j] =
          ClipPixel(predicted[4 * i + j] + residual[4 * i + j]);
    }
  }
}

void CopyBlock8x8Portable(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step) {
  CopyRows(src, src_step, dst, dst_step, 8);
}

void CopyBlock16x16Portable(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step) {
  CopyRows(src, src_step, dst, dst_step, 16);
}

} // namespace h264
