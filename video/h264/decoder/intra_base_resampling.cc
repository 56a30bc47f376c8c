/*
 * Computes each enlarged sample directly from the base plane. StepsFor turns the two sizes into a
 * fixed-point step and offset per direction, Position maps an output coordinate to 1/16 base
 * samples, and UpsampleIntraBase weighs Horizontal results of two (chroma) or four (luma) base
 * rows. Rounding happens once, after the vertical pass, so the intermediate sums must stay
 * unrounded.
 */
#include "video/h264/decoder/intra_base_resampling.h"

#include <algorithm>

namespace {

// Table G-9: taps at base positions -1, 0, 1, 2 for each 1/16 phase.
const int8_t kLumaTaps[16][4] = {
    {0, 32, 0, 0},    {-1, 32, 2, -1},  {-2, 31, 4, -1},  {-3, 30, 6, -1},
    {-3, 28, 8, -1},  {-4, 26, 11, -1}, {-4, 24, 14, -2}, {-3, 22, 16, -3},
    {-3, 19, 19, -3}, {-3, 16, 22, -3}, {-2, 14, 24, -4}, {-1, 11, 26, -4},
    {-1, 8, 28, -3},  {-1, 6, 30, -3},  {-1, 4, 31, -2},  {-1, 2, 32, -1},
};

// Steps and start offsets of the reference positions of one direction, in 1/65536 base samples.
struct Stepping {
  int64_t scale;
  int64_t add;
};

// Aligns sample centres for phase 0. Enlarging 88 to 176 gives scale 32768 and add -14336, so
// sample 0 maps to -4/16 and sample 1 to 4/16. The 1 << 11 term is half of a 1/16 step, for
// rounding.
Stepping StepsFor(int32_t base_size, int32_t enhancement_size, int32_t phase) {
  Stepping s;
  s.scale = ((int64_t{base_size} << 16) + enhancement_size / 2) / enhancement_size;
  s.add = ((int64_t{base_size} * (2 + phase) << 14) + enhancement_size / 2) / enhancement_size +
          (1 << 11) - (int64_t{4} * (2 + phase) << 12);
  return s;
}

// Position of enhancement sample i in 1/16 base samples.
int32_t Position(const Stepping &s, int32_t i) {
  return static_cast<int32_t>((i * s.scale + s.add) >> 12);
}

int32_t Clamp(int32_t v, int32_t high) { return std::min(std::max(v, 0), high); }

uint8_t Clip255(int32_t v) { return static_cast<uint8_t>(Clamp(v, 255)); }

// The horizontal pass at one base row: what the vertical pass weighs.
int32_t Horizontal(const uint8_t *line, int32_t width, int32_t position, bool chroma) {
  // The shift rounds down, so a position of -4 splits into base sample -1 and phase 12.
  const int32_t at = position >> 4, p = position & 15;
  if (chroma)
    return (16 - p) * line[Clamp(at, width - 1)] + p * line[Clamp(at + 1, width - 1)];
  int32_t sum = 0;
  for (int k = 0; k < 4; ++k)
    sum += kLumaTaps[p][k] * line[Clamp(at - 1 + k, width - 1)];
  return sum;
}

} // namespace

// Computed sample by sample from the base rows, so nothing is allocated (the encoder's rule).
void UpsampleIntraBase(const IntraBasePlane &base, int32_t enhancement_width,
                       int32_t enhancement_height, bool chroma, int32_t x0, int32_t y0,
                       int32_t width, int32_t height, uint8_t *out, int32_t out_stride) {
  // Returns with `out` unwritten; it also keeps the divisions in StepsFor from dividing by zero.
  if (base.width < 1 || base.height < 1 || enhancement_width < 1 || enhancement_height < 1)
    return;
  const int32_t phase = chroma ? -1 : 0;
  const Stepping across = StepsFor(base.width, enhancement_width, phase);
  const Stepping down = StepsFor(base.height, enhancement_height, phase);
  auto line = [&](int32_t r) {
    return base.samples + static_cast<size_t>(Clamp(r, base.height - 1)) * base.stride;
  };
  for (int32_t y = 0; y < height; ++y) {
    // Clamping before the mapping is what repeats the last enhancement row; base rows are clamped
    // separately in `line`.
    const int32_t position = Position(down, Clamp(y0 + y, enhancement_height - 1));
    const int32_t at = position >> 4, q = position & 15;
    uint8_t *row = out + static_cast<size_t>(y) * out_stride;
    for (int32_t x = 0; x < width; ++x) {
      const int32_t px = Position(across, Clamp(x0 + x, enhancement_width - 1));
      if (chroma) {
        const int32_t t0 = Horizontal(line(at), base.width, px, true);
        const int32_t t1 = Horizontal(line(at + 1), base.width, px, true);
        // Weights sum to 16 per pass, 256 in total, hence the shift by 8.
        row[x] = Clip255(((16 - q) * t0 + q * t1 + 128) >> 8);
      } else {
        int32_t sum = 0;
        for (int k = 0; k < 4; ++k)
          sum += kLumaTaps[q][k] * Horizontal(line(at - 1 + k), base.width, px, false);
        // Each tap row sums to 32, so both passes scale by 1024. Negative taps can overshoot at
        // edges, which makes the clip necessary.
        row[x] = Clip255((sum + 512) >> 10);
      }
    }
  }
}
