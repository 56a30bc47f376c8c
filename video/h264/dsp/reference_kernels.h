// Straightforward sample-by-sample computations of the ITU-T H.264 processes that the kernels
// carry out, written from the standard's equations, for the tests to compare against.
#pragma once

#include <cstddef>
#include <cstdint>

namespace h264_reference {

// One luma prediction sample (8.4.2.2.1) at quarter offset (dx, dy) from src[y][x].
uint8_t LumaSample(const uint8_t *src, ptrdiff_t step, int x, int y, int dx, int dy);
// One chroma prediction sample (8.4.2.2.2) at eighth offset (dx, dy) from src[y][x].
uint8_t ChromaSample(const uint8_t *src, ptrdiff_t step, int x, int y, int dx, int dy);

// Intra 16x16 luma DC (8.5.10), flat weighting: block in raster order, in place, 32-bit.
void LumaDc(int32_t block[16], int qp);
// 4:2:0 chroma DC (8.5.11): in place.
void ChromaDc(int32_t block[4], int qpc);
// Residual of a 4x4 block (8.5.12): scaling of every coefficient but a given DC (has_dc), then
// the inverse transform; residual in raster order. False when an intermediate leaves 16 bits,
// which a conforming stream never makes happen.
bool Residual4x4(const int32_t coeffs[16], bool has_dc, int32_t dc, int qp, int32_t residual[16]);

// Filters one line across an edge (8.7.2.3, 8.7.2.4): q0 is the first sample after the edge,
// step crosses it. tc0 is the table value; chroma selects the chroma style.
void FilterLine(uint8_t *q0, ptrdiff_t step, int bs, int alpha, int beta, int tc0, bool chroma);

} // namespace h264_reference
