/*
 * Does the decoder's per-block sample work in plain C++: deblocking, scaling with inverse
 * transforms, block copies and motion interpolation. The exported functions check their pointers
 * and, where they take them, the QP, fraction and size, and return an error code before writing
 * anything; file-local helpers or short loops then do the work. The two DC transforms leave values
 * at the scale that DequantTransformAdd4x4 expects in dc, so they have to run before it. Buffers
 * belong to the caller, and steps are counted in samples.
 */
#include "video/h264/decoder/portable_kernels.h"

#include <cstdlib>
#include <cstring>

namespace {

inline int Clip1(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
inline int Clip3(int lo, int hi, int v) { return v < lo ? lo : v > hi ? hi : v; }

// Filters one line of samples across an edge; `step` walks from q0 to q1 (p0 is at -step).
void FilterLumaLine(uint8_t *q, int step, int alpha, int beta, int bs, int tc0) {
  // All samples are loaded before the first write, because the formulas for both sides use
  // unfiltered values. Four samples on each side must be readable even if the line ends up
  // unchanged.
  const int p0 = q[-step], p1 = q[-2 * step], p2 = q[-3 * step], p3 = q[-4 * step];
  const int q0 = q[0], q1 = q[step], q2 = q[2 * step], q3 = q[3 * step];
  // A step of alpha or more is taken for real picture detail and kept. A beta of 0 also turns the
  // filter off, since no difference is below it.
  if (abs(p0 - q0) >= alpha || abs(p1 - p0) >= beta || abs(q1 - q0) >= beta)
    return;
  const bool ap = abs(p2 - p0) < beta;
  const bool aq = abs(q2 - q0) < beta;
  if (bs < 4) {
    // Each smooth side widens the limit by one. With p samples 10, q samples 14 and tc0 1, tc is 3
    // and delta is (16 - 4 + 4) >> 3 = 2, so p0 and q0 both become 12.
    const int tc = tc0 + ap + aq;
    const int delta = Clip3(-tc, tc, (((q0 - p0) * 4) + (p1 - q1) + 4) >> 3);
    q[-step] = static_cast<uint8_t>(Clip1(p0 + delta));
    q[0] = static_cast<uint8_t>(Clip1(q0 - delta));
    // No Clip1 is needed here: the correction moves p1 towards a mean of p2 and the edge average,
    // and limiting it to tc0 only shortens that move, so the result stays in 0..255.
    if (ap)
      q[-2 * step] =
          static_cast<uint8_t>(p1 + Clip3(-tc0, tc0, (p2 + ((p0 + q0 + 1) >> 1) - 2 * p1) >> 1));
    if (aq)
      q[step] =
          static_cast<uint8_t>(q1 + Clip3(-tc0, tc0, (q2 + ((p0 + q0 + 1) >> 1) - 2 * q1) >> 1));
    return;
  }
  // The strong filter, which rewrites three samples on a side, needs a small step as well as a
  // smooth side: alpha 40 requires a step below 12. Otherwise only the sample next to the edge
  // changes on that side.
  const bool small = abs(p0 - q0) < ((alpha >> 2) + 2);
  if (ap && small) {
    q[-step] = static_cast<uint8_t>((p2 + 2 * p1 + 2 * p0 + 2 * q0 + q1 + 4) >> 3);
    q[-2 * step] = static_cast<uint8_t>((p2 + p1 + p0 + q0 + 2) >> 2);
    q[-3 * step] = static_cast<uint8_t>((2 * p3 + 3 * p2 + p1 + p0 + q0 + 4) >> 3);
  } else {
    q[-step] = static_cast<uint8_t>((2 * p1 + p0 + q1 + 2) >> 2);
  }
  if (aq && small) {
    q[0] = static_cast<uint8_t>((p1 + 2 * p0 + 2 * q0 + 2 * q1 + q2 + 4) >> 3);
    q[step] = static_cast<uint8_t>((p0 + q0 + q1 + q2 + 2) >> 2);
    q[2 * step] = static_cast<uint8_t>((2 * q3 + 3 * q2 + q1 + q0 + p0 + 4) >> 3);
  } else {
    q[0] = static_cast<uint8_t>((2 * q1 + q0 + p1 + 2) >> 2);
  }
}

// Reads two samples on each side and changes only p0 and q0. There is no smoothness test, so the
// limit is a fixed tc0 + 1.
void FilterChromaLine(uint8_t *q, int step, int alpha, int beta, int bs, int tc0) {
  const int p0 = q[-step], p1 = q[-2 * step];
  const int q0 = q[0], q1 = q[step];
  if (abs(p0 - q0) >= alpha || abs(p1 - p0) >= beta || abs(q1 - q0) >= beta)
    return;
  if (bs < 4) {
    const int tc = tc0 + 1;
    const int delta = Clip3(-tc, tc, (((q0 - p0) * 4) + (p1 - q1) + 4) >> 3);
    q[-step] = static_cast<uint8_t>(Clip1(p0 + delta));
    q[0] = static_cast<uint8_t>(Clip1(q0 - delta));
  } else {
    q[-step] = static_cast<uint8_t>((2 * p1 + p0 + q1 + 2) >> 2);
    q[0] = static_cast<uint8_t>((2 * q1 + q0 + p1 + 2) >> 2);
  }
}

// `across` steps over the edge, `along` along it.
void DeblockLuma(uint8_t *pixels, int across, int along, const uint8_t *alpha, const uint8_t *beta,
                 const uint8_t *tc0, const uint8_t *bs) {
  // Edges must go in ascending order: filtering one can change three samples beyond it, which the
  // next edge, four samples on, reads as its p side.
  for (int e = 0; e < 4; ++e) {
    const int a = alpha[e ? 1 : 0];
    const int b = beta[e ? 1 : 0];
    // With alpha 0 the difference test would reject every line, so the edge is skipped at once.
    if (a == 0)
      continue;
    for (int line = 0; line < 16; ++line) {
      const int s = 4 * e + line / 4;
      if (bs[s])
        FilterLumaLine(pixels + 4 * e * across + line * along, across, a, b, bs[s], tc0[s]);
    }
  }
}

void DeblockChroma(uint8_t *pixels, int across, int along, const uint8_t *alpha,
                   const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  for (int e = 0; e < 2; ++e) {
    const int a = alpha[e];
    const int b = beta[e];
    if (a == 0)
      continue;
    for (int line = 0; line < 8; ++line) {
      const int s = line / 2;
      const int strength = bs[8 * e + s];
      if (strength)
        FilterChromaLine(pixels + 4 * e * across + line * along, across, a, b, strength,
                         tc0[4 * e + s]);
    }
  }
}

bool DeblockArgsMissing(const uint8_t *pixels, const uint8_t *alpha, const uint8_t *beta,
                        const uint8_t *tc0, const uint8_t *bs) {
  return !pixels || !alpha || !beta || !tc0 || !bs;
}

// ITU-T H.264 8.5.9 normAdjust4x4 classes: both even, both odd, mixed.
const int kNormAdjust[6][3] = {{10, 16, 13}, {11, 18, 14}, {13, 20, 16},
                               {14, 23, 18}, {16, 25, 20}, {18, 29, 23}};

// m is QP modulo 6; the rest of the QP is applied by the callers as a power of two.
int NormAdjust(int m, int i, int j) {
  if ((i & 1) == 0 && (j & 1) == 0)
    return kNormAdjust[m][0];
  if ((i & 1) && (j & 1))
    return kNormAdjust[m][1];
  return kNormAdjust[m][2];
}

// 64-bit so that coefficients of a corrupt stream cannot overflow; valid streams stay in 16 bits.
void Inverse4x4(int64_t d[16]) {
  // Rows are transformed before columns, in place. The halvings drop a bit, so exchanging the
  // passes could change results that must match the standard exactly. e0..e3 hold the old values
  // that the writes below destroy.
  for (int i = 0; i < 4; ++i) {
    int64_t *r = d + 4 * i;
    const int64_t e0 = r[0] + r[2], e1 = r[0] - r[2];
    const int64_t e2 = (r[1] >> 1) - r[3], e3 = r[1] + (r[3] >> 1);
    r[0] = e0 + e3;
    r[1] = e1 + e2;
    r[2] = e1 - e2;
    r[3] = e0 - e3;
  }
  for (int j = 0; j < 4; ++j) {
    const int64_t e0 = d[j] + d[8 + j], e1 = d[j] - d[8 + j];
    const int64_t e2 = (d[4 + j] >> 1) - d[12 + j], e3 = d[4 + j] + (d[12 + j] >> 1);
    d[j] = e0 + e3;
    d[4 + j] = e1 + e2;
    d[8 + j] = e1 - e2;
    d[12 + j] = e0 - e3;
  }
}

inline int Full(const uint8_t *s, int step, int x, int y) { return s[y * step + x]; }

// Unrounded 6-tap sums (b1, h1 of 8.4.2.2.1).
int TapH(const uint8_t *s, int step, int x, int y) {
  // The half sample lies between p[0] and p[1], so the filter reads two samples before p and three
  // after it. The weights add up to 32, which the callers divide out.
  const uint8_t *p = s + y * step + x;
  return p[-2] - 5 * p[-1] + 20 * p[0] + 20 * p[1] - 5 * p[2] + p[3];
}
int TapV(const uint8_t *s, int step, int x, int y) {
  const uint8_t *p = s + y * step + x;
  return p[-2 * step] - 5 * p[-step] + 20 * p[0] + 20 * p[step] - 5 * p[2 * step] + p[3 * step];
}
int HalfH(const uint8_t *s, int step, int x, int y) {
  return Clip1((TapH(s, step, x, y) + 16) >> 5);
}
int HalfV(const uint8_t *s, int step, int x, int y) {
  return Clip1((TapV(s, step, x, y) + 16) >> 5);
}
int Centre(const uint8_t *s, int step, int x, int y) {
  // Filters the unrounded horizontal sums vertically, so the total weight is 32 * 32 = 1024 and a
  // single rounding shift by 10 removes it. Using HalfH here would round and clip too early and
  // give other values.
  const int j1 = TapH(s, step, x, y - 2) - 5 * TapH(s, step, x, y - 1) + 20 * TapH(s, step, x, y) +
                 20 * TapH(s, step, x, y + 1) - 5 * TapH(s, step, x, y + 2) +
                 TapH(s, step, x, y + 3);
  return Clip1((j1 + 512) >> 10);
}

int LumaSample(const uint8_t *s, int step, int x, int y, int dx, int dy) {
  auto avg = [](int a, int b) { return (a + b + 1) >> 1; };
  // Quarter positions are the rounded-up mean of two neighbouring full or half samples. For dx 3,
  // dy 1 (case 7) these are the horizontal half sample of this row and the vertical half sample of
  // the next column.
  switch (dy * 4 + dx) {
  case 0:
    return Full(s, step, x, y);
  case 1:
    return avg(Full(s, step, x, y), HalfH(s, step, x, y));
  case 2:
    return HalfH(s, step, x, y);
  case 3:
    return avg(Full(s, step, x + 1, y), HalfH(s, step, x, y));
  case 4:
    return avg(Full(s, step, x, y), HalfV(s, step, x, y));
  case 5:
    return avg(HalfH(s, step, x, y), HalfV(s, step, x, y));
  case 6:
    return avg(HalfH(s, step, x, y), Centre(s, step, x, y));
  case 7:
    return avg(HalfH(s, step, x, y), HalfV(s, step, x + 1, y));
  case 8:
    return HalfV(s, step, x, y);
  case 9:
    return avg(HalfV(s, step, x, y), Centre(s, step, x, y));
  case 10:
    return Centre(s, step, x, y);
  case 11:
    return avg(Centre(s, step, x, y), HalfV(s, step, x + 1, y));
  case 12:
    return avg(Full(s, step, x, y + 1), HalfV(s, step, x, y));
  case 13:
    return avg(HalfV(s, step, x, y), HalfH(s, step, x, y + 1));
  case 14:
    return avg(Centre(s, step, x, y), HalfH(s, step, x, y + 1));
  default:
    return avg(HalfV(s, step, x + 1, y), HalfH(s, step, x, y + 1));
  }
}

} // namespace

int32_t DeblockLumaVerticalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                 const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  if (DeblockArgsMissing(pixels, alpha, beta, tc0, bs))
    return kKernelNullPointer;
  // Crossing a vertical edge moves one sample to the right, following it moves one row down.
  DeblockLuma(pixels, 1, stride, alpha, beta, tc0, bs);
  return kKernelOk;
}

// Has to run after the vertical edges of the same macroblock, as the standard orders it, because
// it reads samples which that pass changes.
int32_t DeblockLumaHorizontalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                   const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  if (DeblockArgsMissing(pixels, alpha, beta, tc0, bs))
    return kKernelNullPointer;
  DeblockLuma(pixels, stride, 1, alpha, beta, tc0, bs);
  return kKernelOk;
}

int32_t DeblockChromaVerticalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                   const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  if (DeblockArgsMissing(pixels, alpha, beta, tc0, bs))
    return kKernelNullPointer;
  DeblockChroma(pixels, 1, stride, alpha, beta, tc0, bs);
  return kKernelOk;
}

int32_t DeblockChromaHorizontalEdges(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                     const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  if (DeblockArgsMissing(pixels, alpha, beta, tc0, bs))
    return kKernelNullPointer;
  DeblockChroma(pixels, stride, 1, alpha, beta, tc0, bs);
  return kKernelOk;
}

int32_t TransformDequantLumaDc(int16_t *block, int32_t qp) {
  if (!block)
    return kKernelNullPointer;
  if (qp < 0 || qp > 51)
    return kKernelQpOutOfRange;
  int f[16];
  // Both passes only add and subtract, so a result is at most 16 times the largest input and fits
  // an int, even after the multiplication by scale.
  for (int i = 0; i < 4; ++i) {
    const int16_t *r = block + 4 * i;
    const int a = r[0] + r[1], b = r[0] - r[1], c = r[2] + r[3], d = r[2] - r[3];
    f[4 * i + 0] = a + c;
    f[4 * i + 1] = a - c;
    f[4 * i + 2] = b - d;
    f[4 * i + 3] = b + d;
  }
  for (int j = 0; j < 4; ++j) {
    const int a = f[j] + f[4 + j], b = f[j] - f[4 + j], c = f[8 + j] + f[12 + j],
              d = f[8 + j] - f[12 + j];
    f[j] = a + c;
    f[4 + j] = a - c;
    f[8 + j] = b - d;
    f[12 + j] = b + d;
  }
  const int scale = 16 * kNormAdjust[qp % 6][0];
  const int shift = qp / 6;
  for (int i = 0; i < 16; ++i) {
    // Up to QP 35 the scaling ends in a rounded right shift, from 36 on in a multiplication. At QP
    // 28, scale is 256 and shift 4, so f = 1 gives (256 + 2) >> 2 = 64, which later adds 1 to each
    // sample of its block.
    const int64_t v = shift >= 6 ? int64_t{f[i]} * scale * (1 << (shift - 6))
                                 : (f[i] * scale + (1 << (5 - shift))) >> (6 - shift);
    block[i] = static_cast<int16_t>(v);
  }
  return kKernelOk;
}

int32_t TransformDequantChromaDc(int16_t *block, int32_t qpc) {
  if (!block)
    return kKernelNullPointer;
  if (qpc < 0 || qpc > 51)
    return kKernelQpOutOfRange;
  const int c0 = block[0], c1 = block[1], c2 = block[2], c3 = block[3];
  const int f[4] = {c0 + c1 + c2 + c3, c0 - c1 + c2 - c3, c0 + c1 - c2 - c3, c0 - c1 - c2 + c3};
  const int scale = 16 * kNormAdjust[qpc % 6][0];
  // The shift by 5 truncates, with no rounding term. Four ones at QP 0 give f[0] = 4 and 4 * 160
  // >> 5 = 20. Powers of two are multiplied in because f may be negative.
  for (int i = 0; i < 4; ++i)
    block[i] = static_cast<int16_t>((int64_t{f[i]} * scale * (1 << (qpc / 6))) >> 5);
  return kKernelOk;
}

int32_t DequantTransformAdd4x4(const uint8_t *pred, int16_t *coeffs, const int16_t *dc,
                               uint8_t *dst, int32_t pred_step, int32_t dst_step, int32_t qp,
                               int32_t ac) {
  if (!pred || !dst || (ac && !coeffs))
    return kKernelNullPointer;
  if (qp < 0 || qp > 51)
    return kKernelQpOutOfRange;
  int64_t d[16] = {0};
  // With ac 0 all coefficients stay 0, whatever coeffs holds, and only dc can contribute.
  if (ac)
    for (int i = 0; i < 16; ++i)
      d[i] = int64_t{coeffs[i]} * NormAdjust(qp % 6, i / 4, i % 4) * (1 << (qp / 6));
  // Must follow the loop: dc is already scaled and replaces the scaled coeffs[0].
  if (dc)
    d[0] = *dc;
  Inverse4x4(d);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // Each prediction sample is read just before its output is written, so pred and dst may be
      // the same block with the same step.
      const int64_t v = pred[y * pred_step + x] + ((d[4 * y + x] + 32) >> 6);
      dst[y * dst_step + x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  return kKernelOk;
}

int32_t CopyBlock8x8(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step) {
  if (!src || !dst)
    return kKernelNullPointer;
  // memcpy requires that source and destination rows do not overlap.
  for (int y = 0; y < 8; ++y)
    memcpy(dst + y * dst_step, src + y * src_step, 8);
  return kKernelOk;
}

int32_t CopyBlock16x16(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step) {
  if (!src || !dst)
    return kKernelNullPointer;
  for (int y = 0; y < 16; ++y)
    memcpy(dst + y * dst_step, src + y * src_step, 16);
  return kKernelOk;
}

int32_t InterpolateLumaBlock(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step,
                             int32_t dx, int32_t dy, BlockSize size) {
  if (!src || !dst)
    return kKernelNullPointer;
  if (dx < 0 || dx > 3 || dy < 0 || dy > 3)
    return kKernelOffsetOutOfRange;
  // Zero sizes pass and write nothing; height has no upper limit.
  if (size.width < 0 || size.width > 28 || size.width % 4 || size.height < 0 || size.height % 4)
    return kKernelUnsupportedSize;
  // Each output sample is filtered afresh from src, so dst must not overlap the area read.
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      dst[y * dst_step + x] = static_cast<uint8_t>(LumaSample(src, src_step, x, y, dx, dy));
  return kKernelOk;
}

int32_t InterpolateChromaBlock(const uint8_t *src, int32_t src_step, uint8_t *dst, int32_t dst_step,
                               int32_t dx, int32_t dy, BlockSize size) {
  if (!src || !dst)
    return kKernelNullPointer;
  if (dx < 0 || dx > 7 || dy < 0 || dy > 7)
    return kKernelOffsetOutOfRange;
  if (size.width < 0 || size.width > 14 || size.width % 2 || size.height < 0 || size.height % 2)
    return kKernelUnsupportedSize;
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      const uint8_t *p = src + y * src_step + x;
      // The four weights add up to 64, so the result needs no clipping. With dx 2, dy 0, samples
      // 10 and 50 give (480 + 800 + 32) >> 6 = 20. The right and lower neighbours are read even
      // when their weight is 0.
      const int v = (8 - dx) * (8 - dy) * p[0] + dx * (8 - dy) * p[1] +
                    (8 - dx) * dy * p[src_step] + dx * dy * p[src_step + 1];
      dst[y * dst_step + x] = static_cast<uint8_t>((v + 32) >> 6);
    }
  return kKernelOk;
}
