// The SSE2 boundary strengths against a scalar reference over random macroblocks and
// neighbours: every type pair, coefficient pattern and vector distance around the threshold.
#include "video/h264/encoder/sw_h264_deblock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Compares against kMbI4x4 alone, so it holds only while the intra types are numbered from that
// constant upwards and the inter types below it.
bool IsIntra(int32_t type) { return type >= kMbI4x4; }

// Coefficients on either side decide before the vectors are looked at. Otherwise one component
// differing by 4 quarter samples, a full sample, is enough: x values 3 and 7 give 1, 3 and 6 give
// 0. The subtraction must be wider than 16 bits, since -32768 against 32767 would wrap to a small
// difference and give 0.
uint8_t InterStrength(bool coded_p, bool coded_q, uint32_t mv_p, uint32_t mv_q) {
  if (coded_p || coded_q)
    return 2;
  return std::abs(MvX(mv_p) - MvX(mv_q)) >= 4 || std::abs(MvY(mv_p) - MvY(mv_q)) >= 4 ? 1 : 0;
}

// Fills bs[4 * e + s] for the vertical edges and bs[16 + 4 * e + s] for the horizontal ones, where
// e is the edge and s the segment along it.
void ScalarStrengths(const SwH264Layer *layer, bool filter_left, bool filter_top, uint8_t bs[32]) {
  const SwH264ColumnStore &top = layer->columns[layer->mb_x];
  for (int e = 0; e < 4; ++e)
    for (int s = 0; s < 4; ++s) {
      // Both index the cell on the far side of the edge in raster order. For e = 1 and s = 2, q_v
      // is 9 with cell 8 to its left, and q_h is 6 with cell 2 above it.
      const int q_v = 4 * s + e, q_h = 4 * e + s;
      const uint8_t *nnz = layer->nnz;
      const uint32_t *mv = layer->cell_mv;
      if (IsIntra(layer->mb_type)) {
        bs[4 * e + s] = bs[16 + 4 * e + s] = e == 0 ? 4 : 3;
      } else if (e == 0) {
        const int32_t left_type = filter_left ? layer->columns[layer->mb_x - 1].db_type : 0;
        bs[s] = IsIntra(left_type) ? 4
                                   : InterStrength((layer->db_left_nnz_bits >> s) & 1,
                                                   nnz[q_v] != 0, layer->db_left_mv[s], mv[q_v]);
        bs[16 + s] =
            IsIntra(filter_top ? top.db_type : 0)
                ? 4
                : InterStrength((top.db_nnz_bits >> s) & 1, nnz[q_h] != 0, top.db_mv[s], mv[q_h]);
      } else {
        bs[4 * e + s] = InterStrength(nnz[q_v - 1] != 0, nnz[q_v] != 0, mv[q_v - 1], mv[q_v]);
        bs[16 + 4 * e + s] = InterStrength(nnz[q_h - 4] != 0, nnz[q_h] != 0, mv[q_h - 4], mv[q_h]);
      }
    }
  // Runs after the loops because edge 0 is computed even when it is not filtered. Four bytes are
  // cleared, so the inner edges keep their strengths.
  if (!filter_left)
    memset(bs, 0, 4);
  if (!filter_top)
    memset(bs + 16, 0, 4);
}

uint32_t g_seed = 7;
uint32_t Random(uint32_t range) {
  // The fixed seed makes a failing trial repeat on the same build. The shift drops the low bits,
  // which repeat quickly in a generator that wraps at a power of two.
  g_seed = g_seed * 1103515245u + 12345u;
  return (g_seed >> 8) % range;
}

// Components near a shared base so that differences of 3 and 4 both occur, and now and then
// the extremes (whose differences overflow 16 bits) and the no-vector mark.
uint32_t RandomVector(int32_t base_x, int32_t base_y) {
  switch (Random(8)) {
  case 0:
    return kNoVector;
  case 1:
    return PackMv(Random(2) ? -32768 : 32767, Random(2) ? -32768 : 32767);
  default:
    // Each offset is -5 to 5, so two vectors of one trial differ by at most 10 per component and
    // fall on both sides of the threshold.
    return PackMv(base_x + static_cast<int32_t>(Random(11)) - 5,
                  base_y + static_cast<int32_t>(Random(11)) - 5);
  }
}

TEST(SwH264Deblock, BoundaryStrengthsMatchTheScalarReference) {
  const int32_t kTypes[] = {kMbSkip, kMbP16x16, kMbP16x8, kMbP8x16, kMbP8x8, kMbI4x4, kMbI16x16};
  std::vector<SwH264ColumnStore> columns(3);
  SwH264Layer layer = {};
  layer.columns = columns.data();
  // The middle of three columns, so a left neighbour exists in columns[0].
  layer.mb_x = 1;
  for (int trial = 0; trial < 4000; ++trial) {
    const int32_t base_x = static_cast<int32_t>(Random(200)) - 100;
    const int32_t base_y = static_cast<int32_t>(Random(200)) - 100;
    layer.mb_type = kTypes[Random(7)];
    columns[0].db_type = static_cast<int8_t>(kTypes[Random(7)]);
    columns[1].db_type = static_cast<int8_t>(kTypes[Random(7)]);
    columns[1].db_nnz_bits = static_cast<uint8_t>(Random(16));
    layer.db_left_nnz_bits = static_cast<uint8_t>(Random(16));
    // Mostly sparse coefficients, so that the vector rule decides often.
    for (uint8_t &count : layer.nnz)
      count = Random(4) == 0 ? static_cast<uint8_t>(1 + Random(16)) : 0;
    for (uint32_t &v : layer.cell_mv)
      v = RandomVector(base_x, base_y);
    for (int i = 0; i < 4; ++i) {
      layer.db_left_mv[i] = RandomVector(base_x, base_y);
      columns[1].db_mv[i] = RandomVector(base_x, base_y);
    }
    // Each outer edge is left unfiltered in about a quarter of the trials, which checks the
    // clearing as well as the strengths.
    const bool filter_left = Random(4) != 0, filter_top = Random(4) != 0;
    uint8_t expected[32], actual[32];
    ScalarStrengths(&layer, filter_left, filter_top, expected);
    SwH264ComputeBoundaryStrength(&layer, filter_left, filter_top, actual);
    for (int i = 0; i < 32; ++i)
      ASSERT_EQ(expected[i], actual[i])
          << "trial " << trial << " byte " << i << " type " << layer.mb_type;
  }
}

} // namespace
