/*
 * Filters the block edges inside one macroblock of a plane, in place and one line of samples at a
 * time. The entry points differ only in whether 1 or stride crosses an edge, so the same loops
 * serve both directions. Those loops pick each line's thresholds and strength, and the line
 * filters test them before changing a sample. Luma edges must run in ascending order, because each
 * reads up to four samples back, where the previous edge may have written.
 */
#include "video/h264/dsp/deblock_portable.h"

#include <cstddef>
#include <cstdlib>

namespace h264 {
namespace {

int Clip3(int low, int high, int value) {
  return value < low ? low : (value > high ? high : value);
}

uint8_t Clip1(int value) { return static_cast<uint8_t>(Clip3(0, 255, value)); }

// The thresholds and strength of one line across an edge.
struct LineFilter {
  int alpha;
  int beta;
  int bs;
  // Read only by the normal filter; a bs of 4 leaves it unused.
  int tc0;
};

// q0 points at the first sample after the edge; step crosses the edge.
bool PassesDecision(const uint8_t *q0, ptrdiff_t step, const LineFilter &f) {
  if (f.bs == 0)
    return false; // the p side may lie outside the picture
  const int p0 = q0[-step], p1 = q0[-2 * step], q1 = q0[step];
  // The comparisons are strict, so an alpha or beta of 0 leaves the line untouched.
  return std::abs(p0 - q0[0]) < f.alpha && std::abs(p1 - p0) < f.beta &&
         std::abs(q1 - q0[0]) < f.beta;
}

void FilterLumaLine(uint8_t *q, ptrdiff_t step, const LineFilter &f) {
  if (!PassesDecision(q, step, f))
    return;
  // Every input is copied before the first store, since the results must all come from unfiltered
  // samples.
  const int p0 = q[-step], p1 = q[-2 * step], p2 = q[-3 * step], p3 = q[-4 * step];
  const int q0 = q[0], q1 = q[step], q2 = q[2 * step], q3 = q[3 * step];
  const bool ap = std::abs(p2 - p0) < f.beta;
  const bool aq = std::abs(q2 - q0) < f.beta;
  if (f.bs == 4) {
    // With alpha 40 the long filter needs a gap below 12; otherwise that side changes only its
    // nearest sample.
    const bool small_gap = std::abs(p0 - q0) < (f.alpha >> 2) + 2;
    if (ap && small_gap) {
      q[-step] = static_cast<uint8_t>((p2 + 2 * p1 + 2 * p0 + 2 * q0 + q1 + 4) >> 3);
      q[-2 * step] = static_cast<uint8_t>((p2 + p1 + p0 + q0 + 2) >> 2);
      q[-3 * step] = static_cast<uint8_t>((2 * p3 + 3 * p2 + p1 + p0 + q0 + 4) >> 3);
    } else {
      q[-step] = static_cast<uint8_t>((2 * p1 + p0 + q1 + 2) >> 2);
    }
    if (aq && small_gap) {
      q[0] = static_cast<uint8_t>((p1 + 2 * p0 + 2 * q0 + 2 * q1 + q2 + 4) >> 3);
      q[step] = static_cast<uint8_t>((p0 + q0 + q1 + q2 + 2) >> 2);
      q[2 * step] = static_cast<uint8_t>((2 * q3 + 3 * q2 + q1 + q0 + p0 + 4) >> 3);
    } else {
      q[0] = static_cast<uint8_t>((2 * q1 + q0 + p1 + 2) >> 2);
    }
    return;
  }
  // Each smooth side adds 1 to the limit: tc0 2 with both smooth gives 4.
  const int tc = f.tc0 + ap + aq;
  // For p1 = p0 = 60, q0 = q1 = 70 and tc 3, (40 - 10 + 4) >> 3 is 4, clipped to 3, giving 63 and
  // 67.
  const int delta = Clip3(-tc, tc, (((q0 - p0) * 4) + (p1 - q1) + 4) >> 3);
  q[-step] = Clip1(p0 + delta);
  q[0] = Clip1(q0 - delta);
  // No Clip1 is needed: the result lies between p1 and an average of samples, so it stays within a
  // byte.
  if (ap)
    q[-2 * step] =
        static_cast<uint8_t>(p1 + Clip3(-f.tc0, f.tc0, (p2 + ((p0 + q0 + 1) >> 1) - 2 * p1) >> 1));
  if (aq)
    q[step] =
        static_cast<uint8_t>(q1 + Clip3(-f.tc0, f.tc0, (q2 + ((p0 + q0 + 1) >> 1) - 2 * q1) >> 1));
}

void FilterChromaLine(uint8_t *q, ptrdiff_t step, const LineFilter &f) {
  if (!PassesDecision(q, step, f))
    return;
  const int p0 = q[-step], p1 = q[-2 * step];
  const int q0 = q[0], q1 = q[step];
  if (f.bs == 4) {
    q[-step] = static_cast<uint8_t>((2 * p1 + p0 + q1 + 2) >> 2);
    q[0] = static_cast<uint8_t>((2 * q1 + q0 + p1 + 2) >> 2);
    return;
  }
  // Chroma has no smoothness test, so a tc0 of 0 still allows a change of 1.
  const int tc = f.tc0 + 1;
  const int delta = Clip3(-tc, tc, (((q0 - p0) * 4) + (p1 - q1) + 4) >> 3);
  q[-step] = Clip1(p0 + delta);
  q[0] = Clip1(q0 - delta);
}

// Four luma edges 4 samples apart; across is the step over an edge, along the step between lines.
void DeblockLumaEdges(uint8_t *pixels, ptrdiff_t across, ptrdiff_t along, const uint8_t *alpha,
                      const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  for (int edge = 0; edge < 4; ++edge) {
    // Entry 0 holds the thresholds of the macroblock's outer edge, entry 1 those of the three
    // inner ones.
    const int side = edge == 0 ? 0 : 1;
    for (int line = 0; line < 16; ++line) {
      const int segment = 4 * edge + line / 4;
      const LineFilter filter{alpha[side], beta[side], bs[segment], tc0[segment]};
      FilterLumaLine(pixels + 4 * edge * across + line * along, across, filter);
    }
  }
}

// Chroma edges 0 and 4, which lie on luma edges 0 and 2.
void DeblockChromaEdges(uint8_t *pixels, ptrdiff_t across, ptrdiff_t along, const uint8_t *alpha,
                        const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  for (int edge = 0; edge < 2; ++edge) {
    for (int line = 0; line < 8; ++line) {
      const LineFilter filter{alpha[edge], beta[edge], bs[8 * edge + line / 2],
                              tc0[4 * edge + line / 2]};
      FilterChromaLine(pixels + 4 * edge * across + line * along, across, filter);
    }
  }
}

} // namespace

void DeblockLumaVerticalPortable(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                 const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  DeblockLumaEdges(pixels, 1, stride, alpha, beta, tc0, bs);
}

void DeblockLumaHorizontalPortable(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                   const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  DeblockLumaEdges(pixels, stride, 1, alpha, beta, tc0, bs);
}

void DeblockChromaVerticalPortable(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                   const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  DeblockChromaEdges(pixels, 1, stride, alpha, beta, tc0, bs);
}

void DeblockChromaHorizontalPortable(uint8_t *pixels, int32_t stride, const uint8_t *alpha,
                                     const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  DeblockChromaEdges(pixels, stride, 1, alpha, beta, tc0, bs);
}

} // namespace h264
