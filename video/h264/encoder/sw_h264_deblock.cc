#include "video/h264/encoder/sw_h264_deblock.h"

#include <emmintrin.h>

#include <cstring>
#include <initializer_list>

#include "video/h264/decoder/qp_tables.h"
#include "video/h264/dsp/kernel_dispatch.h"
#include "video/h264/encoder/sw_h264_inter_layer.h"

namespace {

bool IsIntra(int32_t type) { return type >= kMbI4x4; }

__m128i LoadVectors(const uint32_t *v) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(v));
}

// 0xFF bytes for the set low four bits, in bytes 0..3.
__m128i BitsToBytes(uint32_t bits) {
  uint32_t bytes = 0;
  for (int i = 0; i < 4; ++i)
    bytes |= ((bits >> i) & 1u) * (0xFFu << (8 * i));
  return _mm_cvtsi32_si128(static_cast<int32_t>(bytes));
}

// The 4x4 byte matrix with rows and columns swapped.
__m128i TransposeBytes(__m128i x) {
  const __m128i t = _mm_unpacklo_epi8(x, _mm_srli_si128(x, 8));
  return _mm_unpacklo_epi8(t, _mm_srli_si128(t, 8));
}

// Per 32-bit lane: all ones where the vectors differ by 4 or more quarter samples in x or y.
// Saturated differences keep that test exact for any 16-bit components.
__m128i VectorsApart(__m128i a, __m128i b) {
  const __m128i distance = _mm_max_epi16(_mm_subs_epi16(a, b), _mm_subs_epi16(b, a));
  const __m128i far = _mm_cmpgt_epi16(distance, _mm_set1_epi16(3));
  return _mm_xor_si128(_mm_cmpeq_epi32(far, _mm_setzero_si128()), _mm_set1_epi32(-1));
}

// Four edges of four segments each: q the blocks after the edges, p the blocks before them
// (the first edge's p from the neighbour). 2 where either side has coefficients, else 1 where
// the vectors are apart.
__m128i InterStrengths(__m128i coded_q, __m128i coded_neighbour, const __m128i mv_q[4],
                       __m128i mv_neighbour) {
  const __m128i coded =
      _mm_or_si128(coded_q, _mm_or_si128(_mm_slli_si128(coded_q, 4), coded_neighbour));
  __m128i apart[4];
  for (int e = 0; e < 4; ++e)
    apart[e] = VectorsApart(mv_q[e], e == 0 ? mv_neighbour : mv_q[e - 1]);
  const __m128i moved =
      _mm_packs_epi16(_mm_packs_epi32(apart[0], apart[1]), _mm_packs_epi32(apart[2], apart[3]));
  return _mm_or_si128(_mm_and_si128(coded, _mm_set1_epi8(2)),
                      _mm_andnot_si128(coded, _mm_and_si128(moved, _mm_set1_epi8(1))));
}

// The first edge's four strengths become 4 next to an intra neighbour.
__m128i IntraNeighbour(__m128i strengths, int32_t neighbour_type) {
  if (!IsIntra(neighbour_type))
    return strengths;
  const __m128i first = _mm_cvtsi32_si128(-1);
  return _mm_or_si128(_mm_andnot_si128(first, strengths), _mm_and_si128(first, _mm_set1_epi8(4)));
}

struct EdgeThresholds {
  uint8_t alpha[4];
  uint8_t beta[4];
};

// alpha, beta and tC0 for strengths 1..3 of every indexA (0..51), gathered once from the
// shared tables so that a macroblock reads them without calls.
struct FilterTable {
  struct Row {
    uint8_t alpha;
    uint8_t beta;
    uint8_t tc0[4]; // by strength; 0 unused
  } rows[52];
  FilterTable() : rows() {
    for (int index = 0; index < 52; ++index) {
      rows[index].alpha = DeblockAlpha(index);
      rows[index].beta = DeblockBeta(index);
      for (int strength = 1; strength < 4; ++strength)
        rows[index].tc0[strength] = DeblockTc0(index, strength);
    }
  }
};
const FilterTable kFilterTable;

// alpha and beta of the four edge slots (left, inner vertical, top, inner horizontal) and tC0
// of every segment, from each slot's indexA.
void Thresholds(const int32_t slot_qp[4], const uint8_t bs[32], EdgeThresholds *t,
                uint8_t tc0[32]) {
  const FilterTable::Row *rows[4];
  for (int slot = 0; slot < 4; ++slot) {
    rows[slot] = &kFilterTable.rows[slot_qp[slot]];
    t->alpha[slot] = rows[slot]->alpha;
    t->beta[slot] = rows[slot]->beta;
  }
  // tC0 is zero for strengths 0 and 4: each half selects strengths 1..3 of its outer slot in
  // its first four segments and of the inner slot in the others.
  const __m128i outer_lanes = _mm_cvtsi32_si128(-1);
  for (int half = 0; half < 2; ++half) {
    const __m128i strengths = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bs + 16 * half));
    __m128i selected = _mm_setzero_si128();
    for (int strength = 1; strength < 4; ++strength) {
      const __m128i outer = _mm_set1_epi8(static_cast<char>(rows[2 * half]->tc0[strength]));
      const __m128i inner = _mm_set1_epi8(static_cast<char>(rows[2 * half + 1]->tc0[strength]));
      const __m128i value =
          _mm_or_si128(_mm_and_si128(outer_lanes, outer), _mm_andnot_si128(outer_lanes, inner));
      const __m128i match = _mm_cmpeq_epi8(strengths, _mm_set1_epi8(static_cast<char>(strength)));
      selected = _mm_or_si128(selected, _mm_and_si128(match, value));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(tc0 + 16 * half), selected);
  }
}

} // namespace

void SwH264ComputeBoundaryStrength(const SwH264Layer *layer, bool filter_left, bool filter_top,
                                   uint8_t bs[32]) {
  const SwH264ColumnStore &top = layer->columns[layer->mb_x];
  if (IsIntra(layer->mb_type)) {
    memset(bs, 3, 32);
    memset(bs, 4, 4);
    memset(bs + 16, 4, 4);
  } else {
    const __m128i coded =
        _mm_xor_si128(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(layer->nnz)),
                                     _mm_setzero_si128()),
                      _mm_set1_epi8(-1));
    // Rows of vectors for the horizontal edges, columns for the vertical ones.
    __m128i rows[4], columns[4];
    for (int r = 0; r < 4; ++r)
      rows[r] = LoadVectors(layer->cell_mv + 4 * r);
    const __m128i low01 = _mm_unpacklo_epi32(rows[0], rows[1]);
    const __m128i low23 = _mm_unpacklo_epi32(rows[2], rows[3]);
    const __m128i high01 = _mm_unpackhi_epi32(rows[0], rows[1]);
    const __m128i high23 = _mm_unpackhi_epi32(rows[2], rows[3]);
    columns[0] = _mm_unpacklo_epi64(low01, low23);
    columns[1] = _mm_unpackhi_epi64(low01, low23);
    columns[2] = _mm_unpacklo_epi64(high01, high23);
    columns[3] = _mm_unpackhi_epi64(high01, high23);
    const int32_t left_type = filter_left ? layer->columns[layer->mb_x - 1].db_type : 0;
    const __m128i vertical =
        InterStrengths(TransposeBytes(coded), BitsToBytes(layer->db_left_nnz_bits), columns,
                       LoadVectors(layer->db_left_mv));
    const __m128i horizontal =
        InterStrengths(coded, BitsToBytes(top.db_nnz_bits), rows, LoadVectors(top.db_mv));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(bs), IntraNeighbour(vertical, left_type));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(bs + 16),
                     IntraNeighbour(horizontal, filter_top ? top.db_type : 0));
  }
  if (!filter_left)
    memset(bs, 0, 4);
  if (!filter_top)
    memset(bs + 16, 0, 4);
}

namespace {

bool AnyStrength(const uint8_t bs[32]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i vertical = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bs));
  const __m128i horizontal = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bs + 16));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(vertical, horizontal), zero)) != 0xFFFF;
}

void FilterMacroblock(SwH264Layer *layer, int32_t qp, int32_t left_qp, int32_t top_qp,
                      const uint8_t bs[32]) {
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
}

} // namespace

void SwH264DeblockMacroblock(SwH264Layer *layer, int32_t qp, bool filter_left, bool filter_top) {
  alignas(16) uint8_t bs[32];
  if (layer->base_mode)
    SwH264BaseModeStrength(layer, filter_left, filter_top, bs);
  else
    SwH264ComputeBoundaryStrength(layer, filter_left, filter_top, bs);
  SwH264ColumnStore &top = layer->columns[layer->mb_x];
  // Strength 0 everywhere filters nothing (mostly skipped macroblocks among others).
  if (AnyStrength(bs))
    FilterMacroblock(layer, qp, filter_left ? layer->columns[layer->mb_x - 1].db_qp : qp,
                     filter_top ? top.db_qp : qp, bs);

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
