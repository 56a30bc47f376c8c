// Luma interpolation for processor levels 2 to 6 (ITU-T H.264 8.4.2.2.1): one SSSE3 kernel per
// block width and quarter-sample position. Each kernel writes its own width, any number of rows.
#pragma once

#include "video/h264/dsp/interp_params.h"

// Row (width >> 3) & 3 serves widths 4, 8 and 16 (row 3 repeats row 2); slot dy * 4 + dx.
extern const LumaInterpKernel LumaInterpWidthTable[64];
// The three half-sample blocks from one set of horizontal sums, widths 4, 8 and 16.
void LumaHalfSamplesSsse3(const LumaHalfSampleParams *params);
