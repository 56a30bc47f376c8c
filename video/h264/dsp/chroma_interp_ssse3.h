// Chroma interpolation for processor levels 2 to 6 (ITU-T H.264 8.4.2.2.2, 4:2:0): one SSSE3
// kernel per block width and offset class. Each kernel writes its own width, any number of rows.
#pragma once

#include "video/h264/dsp/interp_params.h"

// Row (width & 0xC) / 4 serves widths 2, 4 and 8 (row 3 repeats row 2); slot
// (dy != 0) * 2 + (dx != 0).
extern const ChromaInterpKernel ChromaInterpWidthTable[16];
