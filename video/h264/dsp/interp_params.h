// Parameter records of the interpolation kernels, filled by the dispatch entries per call.
#pragma once

#include <cstddef>
#include <cstdint>

struct LumaInterpParams {
  const uint8_t *source; // the integer sample G of the top-left output sample
  ptrdiff_t source_step;
  uint8_t *destination;
  ptrdiff_t destination_step;
  int32_t width;
  int32_t height;
};

struct ChromaInterpParams {
  const uint8_t *source; // sample A of the top-left output sample
  ptrdiff_t source_step;
  uint8_t *destination;
  ptrdiff_t destination_step;
  int32_t dx; // eighth samples, 0..7
  int32_t dy;
  int32_t width;
  int32_t height;
};

// The three half-sample blocks around source; see InterpolateLumaHalfSamples.
struct LumaHalfSampleParams {
  const uint8_t *source;
  ptrdiff_t source_step;
  ptrdiff_t column_shift; // 0 or -1
  ptrdiff_t row_shift;    // 0 or -1
  uint8_t *horizontal;
  uint8_t *vertical;
  uint8_t *centre;
  ptrdiff_t destination_step;
  int32_t width;
  int32_t height;
};

using LumaInterpKernel = void (*)(const LumaInterpParams *params);
using ChromaInterpKernel = void (*)(const ChromaInterpParams *params);
using LumaHalfSampleKernel = void (*)(const LumaHalfSampleParams *params);
