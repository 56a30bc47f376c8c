/*
 * Predicts chroma blocks at eighth-sample positions by copying or by blending two or four
 * neighbouring samples. The kernels take the same parameter block, so a caller can pick one from
 * the table and call it blindly.
 */
#include "video/h264/dsp/chroma_interp_generic.h"

#include <cstring>

namespace {

// Runs Sample(row, next_row, x) over every output position.
template <typename Sample> void ForEachSample(const ChromaInterpParams *p, Sample sample) {
  for (int y = 0; y < p->height; ++y) {
    const uint8_t *row = p->source + y * p->source_step;
    uint8_t *out = p->destination + y * p->destination_step;
    for (int x = 0; x < p->width; ++x)
      out[x] = static_cast<uint8_t>(sample(row, x));
  }
}

} // namespace

void ChromaCopyGeneric(const ChromaInterpParams *p) {
  for (int y = 0; y < p->height; ++y) {
    std::memcpy(p->destination + y * p->destination_step, p->source + y * p->source_step, p->width);
  }
}

void ChromaInterpHGeneric(const ChromaInterpParams *p) {
  const int dx = p->dx;
  ForEachSample(p, [dx](const uint8_t *row, int x) {
    // The weights add up to 8 and 4 rounds: with dx = 2, samples 100 and 108 give 820 >> 3 = 102.
    // One column right of the block is read.
    return ((8 - dx) * row[x] + dx * row[x + 1] + 4) >> 3;
  });
}

void ChromaInterpVGeneric(const ChromaInterpParams *p) {
  const int dy = p->dy;
  const ptrdiff_t step = p->source_step;
  ForEachSample(p, [dy, step](const uint8_t *row, int x) {
    return ((8 - dy) * row[x] + dy * row[x + step] + 4) >> 3;
  });
}

void ChromaInterpHVGeneric(const ChromaInterpParams *p) {
  const int dx = p->dx;
  const int dy = p->dy;
  const ptrdiff_t step = p->source_step;
  ForEachSample(p, [dx, dy, step](const uint8_t *row, int x) {
    const uint8_t *below = row + step;
    // Rounds once, after both directions, with weights totalling 64. Needs an extra row and column
    // of source.
    return ((8 - dy) * ((8 - dx) * row[x] + dx * row[x + 1]) +
            dy * ((8 - dx) * below[x] + dx * below[x + 1]) + 32) >>
           6;
  });
}

// Index bit 0 selects horizontal blending, bit 1 vertical.
const ChromaInterpKernel ChromaInterpGenericTable[4] = {
    ChromaCopyGeneric, ChromaInterpHGeneric, ChromaInterpVGeneric, ChromaInterpHVGeneric};
