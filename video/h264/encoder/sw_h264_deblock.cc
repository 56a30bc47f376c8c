#include "video/h264/encoder/sw_h264_deblock.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "video/h264/decoder/qp_tables.h"
#include "video/h264/dsp/kernel_dispatch.h"

namespace {

bool IsIntra(int32_t type) { return type >= kMbI4x4; }

bool VectorsApart(uint32_t a, uint32_t b) {
  return std::abs(MvX(a) - MvX(b)) >= 4 || std::abs(MvY(a) - MvY(b)) >= 4;
}

uint8_t InterStrength(bool coded_p, bool coded_q, uint32_t mv_p, uint32_t mv_q) {
  if (coded_p || coded_q)
    return 2;
  return VectorsApart(mv_p, mv_q) ? 1 : 0;
}

struct EdgeThresholds {
  uint8_t alpha[4];
  uint8_t beta[4];
};

// alpha and beta of the four edge slots (left, inner vertical, top, inner horizontal) and tC0
// of every segment, from each slot's indexA.
void Thresholds(const int32_t slot_qp[4], const uint8_t bs[32], EdgeThresholds *t,
                uint8_t tc0[32]) {
  // tC0 of each slot for every strength, looked up once rather than once per segment.
  uint8_t slot_tc0[4][5];
  for (int slot = 0; slot < 4; ++slot) {
    t->alpha[slot] = DeblockAlpha(slot_qp[slot]);
    t->beta[slot] = DeblockBeta(slot_qp[slot]);
    for (int strength = 0; strength < 5; ++strength)
      slot_tc0[slot][strength] = DeblockTc0(slot_qp[slot], strength);
  }
  for (int i = 0; i < 32; ++i) {
    const int edge = (i & 15) >> 2;
    const int slot = (i >> 4) * 2 + (edge == 0 ? 0 : 1);
    tc0[i] = slot_tc0[slot][bs[i]];
  }
}

} // namespace

void SwH264ComputeBoundaryStrength(const SwH264Layer *layer, bool filter_left, bool filter_top,
                                   uint8_t bs[32]) {
  const int32_t type = layer->mb_type;
  const SwH264ColumnStore &top = layer->columns[layer->mb_x];
  if (IsIntra(type)) {
    memset(bs, 3, 32);
    memset(bs, 4, 4);
    memset(bs + 16, 4, 4);
  } else {
    const uint8_t *nnz = layer->nnz;
    const uint32_t *mv = layer->cell_mv;
    for (int e = 0; e < 4; ++e)
      for (int s = 0; s < 4; ++s) {
        // Vertical edge e between column e - 1 and e, row s; horizontal edge e, column s.
        const int q_v = 4 * s + e;
        const int q_h = 4 * e + s;
        if (e == 0) {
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
          bs[16 + 4 * e + s] =
              InterStrength(nnz[q_h - 4] != 0, nnz[q_h] != 0, mv[q_h - 4], mv[q_h]);
        }
      }
  }
  if (!filter_left)
    memset(bs, 0, 4);
  if (!filter_top)
    memset(bs + 16, 0, 4);
}

void SwH264DeblockMacroblock(SwH264Layer *layer, int32_t qp, bool filter_left, bool filter_top) {
  alignas(16) uint8_t bs[32];
  SwH264ComputeBoundaryStrength(layer, filter_left, filter_top, bs);
  SwH264ColumnStore &top = layer->columns[layer->mb_x];
  const int32_t left_qp = filter_left ? layer->columns[layer->mb_x - 1].db_qp : qp;
  const int32_t top_qp = filter_top ? top.db_qp : qp;

  const int32_t luma_qp[4] = {(qp + left_qp + 1) >> 1, qp, (qp + top_qp + 1) >> 1, qp};
  EdgeThresholds t;
  alignas(16) uint8_t tc0[32];
  Thresholds(luma_qp, bs, &t, tc0);
  uint8_t *luma = layer->mb_luma;
  const int32_t luma_stride = layer->current.stride[0];
  DeblockLumaVerticalEdges(luma, luma_stride, t.alpha, t.beta, tc0, bs);
  DeblockLumaHorizontalEdges(luma, luma_stride, t.alpha + 2, t.beta + 2, tc0 + 16, bs + 16);

  const int32_t qpc = ChromaQp(qp, 0);
  const int32_t chroma_qp[4] = {(qpc + ChromaQp(left_qp, 0) + 1) >> 1, qpc,
                                (qpc + ChromaQp(top_qp, 0) + 1) >> 1, qpc};
  alignas(16) uint8_t chroma_tc0_all[32];
  Thresholds(chroma_qp, bs, &t, chroma_tc0_all);
  // Chroma edges 0 and 1 lie on luma edges 0 and 2.
  alignas(16) uint8_t chroma_tc0[16];
  memcpy(chroma_tc0, chroma_tc0_all, 4);
  memcpy(chroma_tc0 + 4, chroma_tc0_all + 8, 4);
  memcpy(chroma_tc0 + 8, chroma_tc0_all + 16, 4);
  memcpy(chroma_tc0 + 12, chroma_tc0_all + 24, 4);
  for (uint8_t *plane : {layer->mb_cb, layer->mb_cr}) {
    const int32_t stride = layer->current.stride[1];
    DeblockChromaVerticalEdges(plane, stride, t.alpha, t.beta, chroma_tc0, bs);
    DeblockChromaHorizontalEdges(plane, stride, t.alpha + 2, t.beta + 2, chroma_tc0 + 8, bs + 16);
  }

  uint8_t bottom = 0;
  uint8_t right = 0;
  for (int i = 0; i < 4; ++i) {
    bottom |= static_cast<uint8_t>((layer->nnz[12 + i] != 0) << i);
    right |= static_cast<uint8_t>((layer->nnz[4 * i + 3] != 0) << i);
    top.db_mv[i] = layer->cell_mv[12 + i];
    layer->db_left_mv[i] = layer->cell_mv[4 * i + 3];
  }
  top.db_nnz_bits = bottom;
  layer->db_left_nnz_bits = right;
  top.db_qp = static_cast<uint8_t>(qp);
  top.db_type = static_cast<int8_t>(layer->mb_type);
}
