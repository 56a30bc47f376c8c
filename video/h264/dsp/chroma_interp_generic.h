// Chroma interpolation in plain integer code for processor levels 0 and 1 (ITU-T H.264
// 8.4.2.2.2, 4:2:0): one kernel per offset class, for any block size.
#pragma once

#include "video/h264/dsp/interp_params.h"

// Indexed by (dy != 0) * 2 + (dx != 0).
extern const ChromaInterpKernel ChromaInterpGenericTable[4];

void ChromaCopyGeneric(const ChromaInterpParams *params);
void ChromaInterpHGeneric(const ChromaInterpParams *params);
void ChromaInterpVGeneric(const ChromaInterpParams *params);
void ChromaInterpHVGeneric(const ChromaInterpParams *params);
