/*
 * Evaluates the H.264 formulas for interpolation, DC transforms, the 4x4 residual and deblocking
 * directly, one sample, block or edge line per call. Plane supplies unscaled filter sums that
 * LumaSample rounds and averages, and LevelScale supplies the factors for all three transforms.
 * Arithmetic stays in 32-bit integers without saturation; Residual4x4 reports instead whether its
 * tracked values would have fitted 16 bits.
 */
#include "video/h264/dsp/reference_kernels.h"

#include <cstdlib>

namespace h264_reference {
namespace {

int Clip3(int low, int high, int v) { return v < low ? low : (v > high ? high : v); }
int Clip1(int v) { return Clip3(0, 255, v); }

// The weights add up to 32, so one pass is normalised by 5 bits and two passes by 10. For byte
// samples the sum runs from -2550 to 10710.
int Tap6(int e, int f, int g, int h, int i, int j) {
  return e - 5 * f + 20 * g + 20 * h - 5 * i + j;
}

// A view that does not own the samples. Coordinates are not checked against any picture border.
struct Plane {
  const uint8_t *src;
  ptrdiff_t step;
  int At(int x, int y) const { return src[y * step + x]; }
  // Unscaled horizontal half sample b1 between (x, y) and (x + 1, y).
  int B1(int x, int y) const {
    return Tap6(At(x - 2, y), At(x - 1, y), At(x, y), At(x + 1, y), At(x + 2, y), At(x + 3, y));
  }
  // Unscaled vertical half sample h1 between (x, y) and (x, y + 1).
  int H1(int x, int y) const {
    return Tap6(At(x, y - 2), At(x, y - 1), At(x, y), At(x, y + 1), At(x, y + 2), At(x, y + 3));
  }
  // j1 from the b1 values of the six rows around (the standard's first form).
  int J1(int x, int y) const {
    return Tap6(B1(x, y - 2), B1(x, y - 1), B1(x, y), B1(x, y + 1), B1(x, y + 2), B1(x, y + 3));
  }
};

int Average(int a, int b) { return (a + b + 1) >> 1; }

int LevelScale(int m, int i, int j) {
  static const int v[6][3] = {{10, 16, 13}, {11, 18, 14}, {13, 20, 16},
                              {14, 23, 18}, {16, 25, 20}, {18, 29, 23}};
  // Even row and column use the first factor, both odd the second, mixed the third: m 0 at (1, 2)
  // gives 16 * 13 = 208.
  const int cls = (i % 2 == 0 && j % 2 == 0) ? 0 : ((i % 2 == 1 && j % 2 == 1) ? 1 : 2);
  return 16 * v[m][cls]; // flat weighting matrix: 16 everywhere
}

} // namespace

// Computes every neighbour whatever dx and dy are, so columns x - 2 to x + 3 and rows y - 2 to y +
// 3 must be readable even for a whole-sample position.
uint8_t LumaSample(const uint8_t *src, ptrdiff_t step, int x, int y, int dx, int dy) {
  const Plane p{src, step};
  const int G = p.At(x, y), H = p.At(x + 1, y), M = p.At(x, y + 1);
  const int b = Clip1((p.B1(x, y) + 16) >> 5);
  const int h = Clip1((p.H1(x, y) + 16) >> 5);
  const int m = Clip1((p.H1(x + 1, y) + 16) >> 5);
  const int s = Clip1((p.B1(x, y + 1) + 16) >> 5);
  // Built from unrounded B1 sums, hence 512 and 10 bits; rounding the inner pass first would
  // change results.
  const int j = Clip1((p.J1(x, y) + 512) >> 10);
  // Rows are dy, columns dx, both 0 to 3. Quarter positions average two neighbours: dx 1, dy 0
  // takes G and b.
  const int table[4][4] = {
      {G, Average(G, b), b, Average(b, H)},
      {Average(G, h), Average(b, h), Average(b, j), Average(b, m)},
      {h, Average(h, j), j, Average(j, m)},
      {Average(M, h), Average(h, s), Average(j, s), Average(m, s)},
  };
  return static_cast<uint8_t>(table[dy][dx]);
}

uint8_t ChromaSample(const uint8_t *src, ptrdiff_t step, int x, int y, int dx, int dy) {
  const Plane p{src, step};
  const int A = p.At(x, y), B = p.At(x + 1, y), C = p.At(x, y + 1), D = p.At(x + 1, y + 1);
  // The weights add up to 64. With dx 4, dy 0, A 10 and B 20 the result is (320 + 640 + 32) >> 6 =
  // 15.
  return static_cast<uint8_t>(
      ((8 - dx) * (8 - dy) * A + dx * (8 - dy) * B + (8 - dx) * dy * C + dx * dy * D + 32) >> 6);
}

void LumaDc(int32_t c[16], int qp) {
  // The matrix is symmetric, so it serves both sides of the product without a transpose.
  static const int hadamard[4][4] = {{1, 1, 1, 1}, {1, 1, -1, -1}, {1, -1, -1, 1}, {1, -1, 1, -1}};
  int32_t tmp[16] = {}, f[16] = {};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k)
        tmp[4 * i + j] += hadamard[i][k] * c[4 * k + j];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k)
        f[4 * i + j] += tmp[4 * i + k] * hadamard[k][j];
  const int ls = LevelScale(qp % 6, 0, 0);
  for (int k = 0; k < 16; ++k) {
    // From qp 36 the scale is a whole multiple. Below that the added term is half the divisor: at
    // qp 28 it is 2, with a shift of 2.
    if (qp >= 36)
      c[k] = f[k] * ls * (1 << (qp / 6 - 6));
    else
      c[k] = (f[k] * ls + (1 << (5 - qp / 6))) >> (6 - qp / 6);
  }
}

void ChromaDc(int32_t c[4], int qpc) {
  const int32_t f[4] = {c[0] + c[1] + c[2] + c[3], c[0] - c[1] + c[2] - c[3],
                        c[0] + c[1] - c[2] - c[3], c[0] - c[1] - c[2] + c[3]};
  const int ls = LevelScale(qpc % 6, 0, 0);
  // Rounds down without an added half. For qpc 6 and f 1: 160 * 2 >> 5 = 10.
  for (int k = 0; k < 4; ++k)
    c[k] = (f[k] * ls * (1 << (qpc / 6))) >> 5;
}

// Fills r whether or not the values fit; the return value is false once one tracked value leaves
// the 16-bit range.
bool Residual4x4(const int32_t coeffs[16], bool has_dc, int32_t dc, int qp, int32_t r[16]) {
  bool fits = true;
  auto track = [&fits](int32_t v) {
    fits = fits && v >= -32768 && v <= 32767;
    return v;
  };
  int32_t d[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const int32_t c = coeffs[4 * i + j];
      const int ls = LevelScale(qp % 6, i, j);
      d[4 * i + j] = track(qp >= 24 ? c * ls * (1 << (qp / 6 - 4))
                                    : (c * ls + (1 << (3 - qp / 6))) >> (4 - qp / 6));
    }
  }
  // The supplied DC is already scaled and replaces the product, which has still been tracked.
  if (has_dc)
    d[0] = dc;
  int32_t f[16], h[16];
  for (int i = 0; i < 4; ++i) {
    const int32_t *row = d + 4 * i;
    const int32_t e0 = row[0] + row[2], e1 = row[0] - row[2];
    const int32_t e2 = (row[1] >> 1) - row[3], e3 = row[1] + (row[3] >> 1);
    // e0 to e3 need no tracking: each is half the sum or difference of two tracked outputs, so it
    // fits when they do.
    f[4 * i + 0] = track(e0 + e3);
    f[4 * i + 1] = track(e1 + e2);
    f[4 * i + 2] = track(e1 - e2);
    f[4 * i + 3] = track(e0 - e3);
  }
  for (int j = 0; j < 4; ++j) {
    const int32_t g0 = f[j] + f[8 + j], g1 = f[j] - f[8 + j];
    const int32_t g2 = (f[4 + j] >> 1) - f[12 + j], g3 = f[4 + j] + (f[12 + j] >> 1);
    // The 32 is included before tracking, because rounding can itself push a value out of range.
    h[j] = track(g0 + g3 + 32);
    h[4 + j] = track(g1 + g2 + 32);
    h[8 + j] = track(g1 - g2 + 32);
    h[12 + j] = track(g0 - g3 + 32);
    track(g0 + 32);
    track(g1 + 32);
    track(g2);
    track(g3);
  }
  for (int k = 0; k < 16; ++k)
    r[k] = h[k] >> 6;
  return fits;
}

void FilterLine(uint8_t *q0p, ptrdiff_t step, int bs, int alpha, int beta, int tc0, bool chroma) {
  auto S = [&](int k) -> uint8_t & { return q0p[k * step]; }; // k < 0: p side
  // Copies, not references: the formulas below need the unfiltered samples after S has been
  // written.
  const int p0 = S(-1), p1 = S(-2), q0 = S(0), q1 = S(1);
  // The comparisons are strict, so an alpha or beta of 0 switches the filter off.
  const bool filter =
      bs > 0 && std::abs(p0 - q0) < alpha && std::abs(p1 - p0) < beta && std::abs(q1 - q0) < beta;
  if (!filter)
    return;
  // Returns before p2, p3, q2 and q3 are read, so a chroma line needs only two samples on each
  // side.
  if (chroma) {
    if (bs < 4) {
      const int tc = tc0 + 1;
      const int delta = Clip3(-tc, tc, ((q0 - p0) * 4 + (p1 - q1) + 4) >> 3);
      S(-1) = static_cast<uint8_t>(Clip1(p0 + delta));
      S(0) = static_cast<uint8_t>(Clip1(q0 - delta));
    } else {
      S(-1) = static_cast<uint8_t>((2 * p1 + p0 + q1 + 2) >> 2);
      S(0) = static_cast<uint8_t>((2 * q1 + q0 + p1 + 2) >> 2);
    }
    return;
  }
  const int p2 = S(-3), p3 = S(-4), q2 = S(2), q3 = S(3);
  const int ap = std::abs(p2 - p0), aq = std::abs(q2 - q0);
  if (bs < 4) {
    // Each smooth side widens the limit by one. A step from 100 to 108 with tc0 1 and both sides
    // flat gives tc 3 and delta 28 >> 3 = 3, so 103 and 105.
    const int tc = tc0 + (ap < beta ? 1 : 0) + (aq < beta ? 1 : 0);
    const int delta = Clip3(-tc, tc, ((q0 - p0) * 4 + (p1 - q1) + 4) >> 3);
    S(-1) = static_cast<uint8_t>(Clip1(p0 + delta));
    S(0) = static_cast<uint8_t>(Clip1(q0 - delta));
    // Limited by tc0, not tc. No Clip1 is needed, as the result lies between p1 and a mean of
    // samples.
    if (ap < beta)
      S(-2) =
          static_cast<uint8_t>(p1 + Clip3(-tc0, tc0, (p2 + ((p0 + q0 + 1) >> 1) - p1 * 2) >> 1));
    if (aq < beta)
      S(1) = static_cast<uint8_t>(q1 + Clip3(-tc0, tc0, (q2 + ((p0 + q0 + 1) >> 1) - q1 * 2) >> 1));
    return;
  }
  // For alpha 40 the limit is 12, so a gap of 11 passes and 12 does not. Each side then chooses
  // its long or short filter by itself.
  const bool small_gap = std::abs(p0 - q0) < ((alpha >> 2) + 2);
  if (ap < beta && small_gap) {
    // With 100 on the p side and 108 on the q side, the p samples become 103, 102 and 101 outwards
    // from the edge, and the q samples 105, 106 and 107.
    S(-1) = static_cast<uint8_t>((p2 + 2 * p1 + 2 * p0 + 2 * q0 + q1 + 4) >> 3);
    S(-2) = static_cast<uint8_t>((p2 + p1 + p0 + q0 + 2) >> 2);
    S(-3) = static_cast<uint8_t>((2 * p3 + 3 * p2 + p1 + p0 + q0 + 4) >> 3);
  } else {
    S(-1) = static_cast<uint8_t>((2 * p1 + p0 + q1 + 2) >> 2);
  }
  if (aq < beta && small_gap) {
    S(0) = static_cast<uint8_t>((p1 + 2 * p0 + 2 * q0 + 2 * q1 + q2 + 4) >> 3);
    S(1) = static_cast<uint8_t>((p0 + q0 + q1 + q2 + 2) >> 2);
    S(2) = static_cast<uint8_t>((2 * q3 + 3 * q2 + q1 + q0 + p0 + 4) >> 3);
  } else {
    S(0) = static_cast<uint8_t>((2 * q1 + q0 + p1 + 2) >> 2);
  }
}

} // namespace h264_reference
