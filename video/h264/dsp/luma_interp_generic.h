// Luma interpolation in plain integer code for processor levels 0 and 1 (ITU-T H.264
// 8.4.2.2.1): one kernel per quarter-sample position, for blocks of at most 16x16.
#pragma once

#include <cstddef>
#include <cstdint>

#include "video/h264/dsp/interp_params.h"

// Indexed by dy * 4 + dx.
extern const LumaInterpKernel LumaInterpGenericTable[16];

void LumaFullSampleGeneric(const LumaInterpParams *params);
void LumaHalfSampleH(const LumaInterpParams *params);  // b
void LumaHalfSampleV(const LumaInterpParams *params);  // h
void LumaHalfSampleHV(const LumaInterpParams *params); // j

// The three half-sample blocks of the params, one kernel each.
void LumaHalfSamplesGeneric(const LumaHalfSampleParams *params);

// first := (first + second + 1) >> 1 over width x height samples.
void AverageBlockInPlace(uint8_t *first, ptrdiff_t first_step, const uint8_t *second,
                         ptrdiff_t second_step, int32_t width, int32_t height);
