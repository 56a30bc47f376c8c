/*
 * Computes luma prediction blocks at quarter-sample positions with scalar arithmetic. Full and
 * half samples come from four direct kernels; the other positions are built by a template that
 * writes one operand to the destination, then averages a second one into it. The table at the end
 * maps each position to its kernel. Nothing here checks bounds: the source must be readable two
 * samples before and three after the block in each filtered direction, and blocks must not exceed
 * 16x16, the size of the stack buffers.
 */
#include "video/h264/dsp/luma_interp_generic.h"

#include <cstring>

namespace {

constexpr int kMaxBlock = 16;

uint8_t Clip1(int value) {
  return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// The six-tap sum T(p0..p5) of samples step apart, centred between p[0] and p[step].
int SixTap(const uint8_t *p, ptrdiff_t step) {
  // The weights add up to 32, hence the rounding by 16 and shift by 5 in the callers: a flat area
  // of 100 sums to 3200 and gives back 100.
  return p[-2 * step] - 5 * p[-step] + 20 * p[0] + 20 * p[step] - 5 * p[2 * step] + p[3 * step];
}

const uint8_t *SourceRow(const LumaInterpParams *p, int y) {
  return p->source + y * p->source_step;
}
uint8_t *DestinationRow(const LumaInterpParams *p, int y) {
  return p->destination + y * p->destination_step;
}

enum class Filter { kNone, kFull, kHalfH, kHalfV, kHalfHV };

void RunFilter(Filter filter, const LumaInterpParams *p) {
  switch (filter) {
  case Filter::kFull:
    return LumaFullSampleGeneric(p);
  case Filter::kHalfH:
    return LumaHalfSampleH(p);
  case Filter::kHalfV:
    return LumaHalfSampleV(p);
  case Filter::kHalfHV:
    return LumaHalfSampleHV(p);
  case Filter::kNone:
    return;
  }
}

// The standard's quarter samples: the average of two samples that are each rounded and clipped
// first. An operand is a filter run on the source moved right and down by whole samples.
template <Filter kFirst, int kFirstRight, int kFirstDown, Filter kSecond = Filter::kNone,
          int kSecondRight = 0, int kSecondDown = 0>
void LumaInterpComposite(const LumaInterpParams *params) {
  // Only the source moves in this copy, so the first operand is written straight to the caller's
  // destination.
  LumaInterpParams first = *params;
  first.source += kFirstRight + kFirstDown * params->source_step;
  RunFilter(kFirst, &first);
  if (kSecond == Filter::kNone)
    return;
  const uint8_t *second_source = params->source + kSecondRight + kSecondDown * params->source_step;
  // Full samples need no filtering, so they are averaged directly from the source without a
  // scratch block.
  if (kSecond == Filter::kFull) {
    AverageBlockInPlace(params->destination, params->destination_step, second_source,
                        params->source_step, params->width, params->height);
    return;
  }
  // The destination already holds the first operand, so the second is filtered into a block of its
  // own with a row step of 16.
  uint8_t scratch[kMaxBlock * kMaxBlock];
  const LumaInterpParams second{second_source, params->source_step, scratch,
                                kMaxBlock,     params->width,       params->height};
  RunFilter(kSecond, &second);
  AverageBlockInPlace(params->destination, params->destination_step, scratch, kMaxBlock,
                      params->width, params->height);
}

using F = Filter;

} // namespace

void LumaFullSampleGeneric(const LumaInterpParams *p) {
  for (int y = 0; y < p->height; ++y)
    std::memcpy(DestinationRow(p, y), SourceRow(p, y), p->width);
}

void LumaHalfSampleH(const LumaInterpParams *p) {
  for (int y = 0; y < p->height; ++y) {
    const uint8_t *row = SourceRow(p, y);
    uint8_t *out = DestinationRow(p, y);
    for (int x = 0; x < p->width; ++x)
      out[x] = Clip1((SixTap(row + x, 1) + 16) >> 5);
  }
}

void LumaHalfSampleV(const LumaInterpParams *p) {
  for (int y = 0; y < p->height; ++y) {
    const uint8_t *row = SourceRow(p, y);
    uint8_t *out = DestinationRow(p, y);
    for (int x = 0; x < p->width; ++x) {
      out[x] = Clip1((SixTap(row + x, p->source_step) + 16) >> 5);
    }
  }
}

void LumaHalfSampleHV(const LumaInterpParams *p) {
  constexpr int kSumColumns = kMaxBlock + 5; // columns -2..width+2
  // Unrounded sums lie between -10 * 255 = -2550 and 42 * 255 = 10710, so 16 bits hold them.
  // Rounding or clipping them here would change the final result.
  int16_t vertical_sums[kMaxBlock][kSumColumns];
  for (int y = 0; y < p->height; ++y) {
    const uint8_t *row = SourceRow(p, y);
    for (int c = 0; c < p->width + 5; ++c) {
      vertical_sums[y][c] = static_cast<int16_t>(SixTap(row + c - 2, p->source_step));
    }
    uint8_t *out = DestinationRow(p, y);
    for (int x = 0; x < p->width; ++x) {
      // Entry 0 holds column -2, so the offset of 2 puts v[0] at output column x.
      const int16_t *v = vertical_sums[y] + x + 2;
      const int sum = v[-2] - 5 * v[-1] + 20 * v[0] + 20 * v[1] - 5 * v[2] + v[3];
      // Two passes scale by 32 * 32 = 1024, hence the shift by 10: a flat 100 gives 3200, then
      // 102400, and 100 again.
      out[x] = Clip1((sum + 512) >> 10);
    }
  }
}

void LumaHalfSamplesGeneric(const LumaHalfSampleParams *p) {
  // The row shift moves the vertical and centre blocks, the column shift the horizontal and centre
  // ones, so the centre takes both.
  const uint8_t *const below = p->source + p->row_shift * p->source_step;
  const LumaInterpParams horizontal{p->source + p->column_shift, p->source_step, p->horizontal,
                                    p->destination_step,         p->width,       p->height};
  const LumaInterpParams vertical{below,    p->source_step, p->vertical, p->destination_step,
                                  p->width, p->height};
  const LumaInterpParams centre{below + p->column_shift, p->source_step, p->centre,
                                p->destination_step,     p->width,       p->height};
  LumaHalfSampleH(&horizontal);
  LumaHalfSampleV(&vertical);
  LumaHalfSampleHV(&centre);
}

void AverageBlockInPlace(uint8_t *first, ptrdiff_t first_step, const uint8_t *second,
                         ptrdiff_t second_step, int32_t width, int32_t height) {
  for (int y = 0; y < height; ++y) {
    uint8_t *a = first + y * first_step;
    const uint8_t *b = second + y * second_step;
    // Halves round up: 10 and 11 give 11. The sum is formed as int, so 255 + 255 + 1 does not
    // wrap.
    for (int x = 0; x < width; ++x)
      a[x] = static_cast<uint8_t>((a[x] + b[x] + 1) >> 1);
  }
}

// Slot 7 (g) is dx 3, dy 1: the horizontal half sample averaged with the vertical one a column to
// the right. Slot 13 (p) is dx 1, dy 3 and takes its horizontal half sample from the row below.
const LumaInterpKernel LumaInterpGenericTable[16] = {
    LumaFullSampleGeneric,                                  // G
    LumaInterpComposite<F::kHalfH, 0, 0, F::kFull, 0, 0>,   // a
    LumaHalfSampleH,                                        // b
    LumaInterpComposite<F::kHalfH, 0, 0, F::kFull, 1, 0>,   // c
    LumaInterpComposite<F::kHalfV, 0, 0, F::kFull, 0, 0>,   // d
    LumaInterpComposite<F::kHalfH, 0, 0, F::kHalfV, 0, 0>,  // e
    LumaInterpComposite<F::kHalfH, 0, 0, F::kHalfHV, 0, 0>, // f
    LumaInterpComposite<F::kHalfH, 0, 0, F::kHalfV, 1, 0>,  // g
    LumaHalfSampleV,                                        // h
    LumaInterpComposite<F::kHalfV, 0, 0, F::kHalfHV, 0, 0>, // i
    LumaHalfSampleHV,                                       // j
    LumaInterpComposite<F::kHalfV, 1, 0, F::kHalfHV, 0, 0>, // k
    LumaInterpComposite<F::kHalfV, 0, 0, F::kFull, 0, 1>,   // n
    LumaInterpComposite<F::kHalfH, 0, 1, F::kHalfV, 0, 0>,  // p
    LumaInterpComposite<F::kHalfH, 0, 1, F::kHalfHV, 0, 0>, // q
    LumaInterpComposite<F::kHalfH, 0, 1, F::kHalfV, 1, 0>,  // r
};
