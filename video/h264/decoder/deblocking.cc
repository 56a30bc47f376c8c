#include "video/h264/decoder/deblocking.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>

#include "video/h264/decoder/macroblock_reconstruction.h"
#include "video/h264/dsp/kernel_dispatch.h"

namespace {

// Tables 8-16 and 8-17.
const uint8_t kAlpha[52] = {0,  0,  0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
                            0,  0,  0,  4,   4,   5,   6,   7,   8,   9,   10,  12,  13,
                            15, 17, 20, 22,  25,  28,  32,  36,  40,  45,  50,  56,  63,
                            71, 80, 90, 101, 113, 127, 144, 162, 182, 203, 226, 255, 255};
const uint8_t kBeta[52] = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 2,  2,
                           2,  3,  3,  3,  3,  4,  4,  4,  6,  6,  7,  7,  8,  8,  9,  9, 10, 10,
                           11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18};
const uint8_t kTc0[52][5] = {
    {0, 0, 0, 0, 0},    {0, 0, 0, 0, 0},   {0, 0, 0, 0, 0},   {0, 0, 0, 0, 0},   {0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0},    {0, 0, 0, 0, 0},   {0, 0, 0, 0, 0},   {0, 0, 0, 0, 0},   {0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0},    {0, 0, 0, 0, 0},   {0, 0, 0, 0, 0},   {0, 0, 0, 0, 0},   {0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0},    {0, 0, 0, 0, 0},   {0, 0, 0, 1, 0},   {0, 0, 0, 1, 0},   {0, 0, 0, 1, 0},
    {0, 0, 0, 1, 0},    {0, 0, 1, 1, 0},   {0, 0, 1, 1, 0},   {0, 1, 1, 1, 0},   {0, 1, 1, 1, 0},
    {0, 1, 1, 1, 0},    {0, 1, 1, 1, 0},   {0, 1, 1, 2, 0},   {0, 1, 1, 2, 0},   {0, 1, 1, 2, 0},
    {0, 1, 1, 2, 0},    {0, 1, 2, 3, 0},   {0, 1, 2, 3, 0},   {0, 2, 2, 3, 0},   {0, 2, 2, 4, 0},
    {0, 2, 3, 4, 0},    {0, 2, 3, 4, 0},   {0, 3, 3, 5, 0},   {0, 3, 4, 6, 0},   {0, 3, 4, 6, 0},
    {0, 4, 5, 7, 0},    {0, 4, 5, 8, 0},   {0, 4, 6, 9, 0},   {0, 5, 7, 10, 0},  {0, 6, 8, 11, 0},
    {0, 6, 8, 13, 0},   {0, 7, 10, 14, 0}, {0, 8, 11, 16, 0}, {0, 9, 12, 18, 0}, {0, 10, 13, 20, 0},
    {0, 11, 15, 23, 0}, {0, 13, 17, 25, 0}};

int Clamp51(int v) { return v < 0 ? 0 : v > 51 ? 51 : v; }

bool IntraAtEdge(int32_t code) { return IsIntraMb(code) || code == kMbBaseMode; }

// The luma blocks with coefficients as a raster mask, bit 4y + x.
uint32_t CodedRasterMask(const MacroblockRecord *r) {
  const __m128i counts = _mm_loadu_si128(reinterpret_cast<const __m128i *>(r->totalCoeff));
  const uint32_t decoding = // bit n for block n
      ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(counts, _mm_setzero_si128()))) &
      0xFFFF;
  // Within each byte blocks 2, 3 (raster 4, 5) and 4, 5 (raster 2, 3) trade places.
  return (decoding & 0xC3C3) | ((decoding & 0x0C0C) << 2) | ((decoding & 0x3030) >> 2);
}

// Transposes a 4x4 bit matrix held as bit 4 row + column.
uint32_t Transpose4x4Bits(uint32_t x) {
  uint32_t t = (x ^ (x >> 3)) & 0x0A0A;
  x ^= t ^ (t << 3);
  t = (x ^ (x >> 6)) & 0x00CC;
  x ^= t ^ (t << 6);
  return x & 0xFFFF;
}

// 0xFF for the set bits of a 16-bit mask, byte i for bit i.
__m128i BitsToBytes(uint32_t mask) {
  constexpr uint64_t kEveryByte = 0x0101010101010101ull;
  const __m128i bits = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
  const __m128i spread = _mm_set_epi64x(static_cast<long long>(((mask >> 8) & 0xFF) * kEveryByte),
                                        static_cast<long long>((mask & 0xFF) * kEveryByte));
  return _mm_cmpeq_epi8(_mm_and_si128(spread, bits), bits);
}

// The vectors of a macroblock's blocks by raster row: lane x of row y is block (x, y).
struct MotionRows {
  __m128i row[4];
};

MotionRows RasterMotion(const MacroblockRecord *r) {
  auto pair = [r](int n) { return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(r->mv + n)); };
  return {{_mm_unpacklo_epi64(pair(0), pair(4)), _mm_unpacklo_epi64(pair(2), pair(6)),
           _mm_unpacklo_epi64(pair(8), pair(12)), _mm_unpacklo_epi64(pair(10), pair(14))}};
}

MotionRows Transposed(const MotionRows &m) {
  const __m128i t0 = _mm_unpacklo_epi32(m.row[0], m.row[1]);
  const __m128i t1 = _mm_unpacklo_epi32(m.row[2], m.row[3]);
  const __m128i t2 = _mm_unpackhi_epi32(m.row[0], m.row[1]);
  const __m128i t3 = _mm_unpackhi_epi32(m.row[2], m.row[3]);
  return {{_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1), _mm_unpacklo_epi64(t2, t3),
           _mm_unpackhi_epi64(t2, t3)}};
}

// Per 32-bit lane, nonzero when the two vectors lie 4 quarter samples or more apart in x or in
// y. Vectors stay within -8192..8191, so their differences fit in 16 bits.
__m128i VectorsApart(__m128i a, __m128i b) {
  const __m128i difference = _mm_sub_epi16(a, b);
  const __m128i distance =
      _mm_max_epi16(difference, _mm_sub_epi16(_mm_setzero_si128(), difference));
  const __m128i apart = _mm_cmpgt_epi16(distance, _mm_set1_epi16(3));
  return _mm_or_si128(apart, _mm_srli_epi32(apart, 16));
}

// 1 in byte 4e + s where edge e's segment s joins vectors that lie apart, else 0; `lines` are
// the rows (for horizontal edges) or columns (vertical) and `before` the neighbour's last one.
__m128i MotionStrengths(const MotionRows &lines, __m128i before) {
  const __m128i edges01 =
      _mm_packs_epi32(VectorsApart(lines.row[0], before), VectorsApart(lines.row[1], lines.row[0]));
  const __m128i edges23 = _mm_packs_epi32(VectorsApart(lines.row[2], lines.row[1]),
                                          VectorsApart(lines.row[3], lines.row[2]));
  return _mm_min_epu8(_mm_packs_epi16(edges01, edges23), _mm_set1_epi8(1));
}

// Edges 0 and 2 in one direction cross between quarters, whose reference pictures may differ:
// 1 in the two segments beside each quarter pair that does.
__m128i ReferenceStrengths(bool edge0First, bool edge0Second, bool edge2First, bool edge2Second) {
  auto word = [](bool first, bool second) {
    return static_cast<int32_t>((first ? 0x0101u : 0u) | (second ? 0x01010000u : 0u));
  };
  return _mm_set_epi32(0, word(edge2First, edge2Second), 0, word(edge0First, edge0Second));
}

// Strengths of the 16 segments of one direction for two inter macroblocks: 2 where a block on
// either side has coefficients, else 1 where the motion or the reference pictures differ.
__m128i InterStrengths(uint32_t codedEdges, __m128i motion) {
  const __m128i coded = BitsToBytes(codedEdges);
  return _mm_or_si128(_mm_and_si128(coded, _mm_set1_epi8(2)), _mm_andnot_si128(coded, motion));
}

// Rows of coefficient bits (bit 4 row + column) to the coded mask of the edges between them
// (bit 4 edge + segment); `before` is the neighbour's mask, whose last row meets row 0.
uint32_t CodedEdges(uint32_t coded, uint32_t before) {
  return (coded | (coded << 4) | (before >> 12)) & 0xFFFF;
}

// Inter macroblocks: every segment by the inter rules. Within one partition vectors and
// references agree, so the motion rule also gives the 0 that P_Skip and the 16x16 halves take.
void InterMacroblockStrengths(const MacroblockRecord *r, const MacroblockRecord *left,
                              const MacroblockRecord *above, uint8_t bs[32]) {
  const MotionRows rows = RasterMotion(r);
  const MotionRows columns = Transposed(rows);
  const uint32_t *l = left->mv;
  const __m128i leftColumn = _mm_set_epi32(static_cast<int32_t>(l[15]), static_cast<int32_t>(l[13]),
                                           static_cast<int32_t>(l[7]), static_cast<int32_t>(l[5]));
  const __m128i aboveRow = RasterMotion(above).row[3];
  const uint8_t *const *refs = r->refPicture;
  const __m128i verticalMotion = _mm_or_si128(
      MotionStrengths(columns, leftColumn),
      ReferenceStrengths(refs[0] != left->refPicture[1], refs[2] != left->refPicture[3],
                         refs[0] != refs[1], refs[2] != refs[3]));
  const __m128i horizontalMotion = _mm_or_si128(
      MotionStrengths(rows, aboveRow),
      ReferenceStrengths(refs[0] != above->refPicture[2], refs[1] != above->refPicture[3],
                         refs[0] != refs[2], refs[1] != refs[3]));
  const uint32_t coded = CodedRasterMask(r);
  const uint32_t vertical =
      CodedEdges(Transpose4x4Bits(coded), Transpose4x4Bits(CodedRasterMask(left)));
  const uint32_t horizontal = CodedEdges(coded, CodedRasterMask(above));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(bs), InterStrengths(vertical, verticalMotion));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(bs + 16),
                   InterStrengths(horizontal, horizontalMotion));
}

// Writes `strength` for the set bits of the three inner edges of a mask held as bit 4 edge +
// segment, and 0 elsewhere.
void FillInnerEdges(uint32_t mask, uint8_t strength, uint8_t *edges) {
  for (int e = 1; e < 4; ++e)
    for (int s = 0; s < 4; ++s)
      edges[4 * e + s] = (mask >> (4 * e + s)) & 1 ? strength : 0;
}

} // namespace

int ComputeBoundaryStrengths(const MacroblockRecord *r, uint8_t bs[32], uint32_t flags) {
  const int32_t code = r->mbTypeCode;
  const bool top = flags & kFilterTop;
  const bool left = flags & kFilterLeft;
  if (IntraAtEdge(code)) {
    // A base-mode macroblock counts as intra at macroblock edges, as the encoder filters them;
    // inside, its coded blocks give 1.
    memset(bs, 0, 32);
    if (IsIntraMb(code)) {
      memset(bs + 4, 3, 12);
      memset(bs + 20, 3, 12);
    } else {
      const uint32_t coded = CodedRasterMask(r);
      FillInnerEdges(Transpose4x4Bits((coded | (coded << 1)) & 0xEEEE), 1, bs);
      FillInnerEdges((coded | (coded << 4)) & 0xFFF0, 1, bs + 16);
    }
  } else {
    // A missing neighbour's edge is cleared below; the macroblock itself stands in for it.
    InterMacroblockStrengths(r, left ? r->neighbourA : r, top ? r->neighbourB : r, bs);
  }
  if (!left)
    memset(bs, 0, 4);
  else if (IntraAtEdge(code) || IntraAtEdge(r->neighbourA->mbTypeCode))
    memset(bs, 4, 4);
  if (!top)
    memset(bs + 16, 0, 4);
  else if (IntraAtEdge(code) || IntraAtEdge(r->neighbourB->mbTypeCode))
    memset(bs + 16, 4, 4);
  uint64_t words[4];
  memcpy(words, bs, sizeof(words));
  return (words[0] | words[1] | words[2] | words[3]) != 0 ? 1 : 0;
}

namespace {

struct Thresholds {
  uint8_t alpha[4];
  uint8_t beta[4];
};

void SetEdgeThresholds(Thresholds *t, int slot, int qp, const MacroblockRecord *r) {
  t->alpha[slot] = kAlpha[Clamp51(qp + r->filterOffsetA)];
  t->beta[slot] = kBeta[Clamp51(qp + r->filterOffsetB)];
}

const uint8_t *Tc0Row(int qp, const MacroblockRecord *r) {
  return kTc0[Clamp51(qp + r->filterOffsetA)];
}

// tC0 of 16 strengths, each group of four from its own table row; bS 0 and 4 give 0, which
// the kernels never read.
__m128i LookUpTc0(__m128i strengths, const uint8_t *const rows[4]) {
  __m128i tc0 = _mm_setzero_si128();
  for (int bs = 1; bs <= 3; ++bs) {
    auto group = [&](int g) { return static_cast<int32_t>(rows[g][bs] * 0x01010101u); };
    const __m128i values = _mm_set_epi32(group(3), group(2), group(1), group(0));
    tc0 = _mm_or_si128(
        tc0,
        _mm_and_si128(_mm_cmpeq_epi8(strengths, _mm_set1_epi8(static_cast<char>(bs))), values));
  }
  return tc0;
}

// Thresholds of a macroblock edge whose neighbour has another QP: the average QP's.
int EdgeQp(int qp, int otherQp) { return (qp + otherQp + 1) >> 1; }

void LumaFilterThresholds(const MacroblockRecord *r, Thresholds *t, uint8_t tc0[32],
                          const uint8_t bs[32], uint32_t flags) {
  const int qp = r->qp;
  for (int slot = 0; slot < 4; ++slot)
    SetEdgeThresholds(t, slot, qp, r);
  const uint8_t *inner = Tc0Row(qp, r);
  const uint8_t *top = inner, *left = inner;
  if (!(flags & kFilterTop)) {
    t->alpha[2] = t->beta[2] = 0;
  } else if (r->neighbourB->qp != qp) {
    const int av = EdgeQp(qp, r->neighbourB->qp);
    SetEdgeThresholds(t, 2, av, r);
    top = Tc0Row(av, r);
  }
  if (!(flags & kFilterLeft)) {
    t->alpha[0] = t->beta[0] = 0;
  } else if (r->neighbourA->qp != qp) {
    const int av = EdgeQp(qp, r->neighbourA->qp);
    SetEdgeThresholds(t, 0, av, r);
    left = Tc0Row(av, r);
  }
  const uint8_t *const verticalRows[4] = {left, inner, inner, inner};
  const uint8_t *const horizontalRows[4] = {top, inner, inner, inner};
  _mm_store_si128(reinterpret_cast<__m128i *>(tc0),
                  LookUpTc0(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bs)), verticalRows));
  _mm_store_si128(
      reinterpret_cast<__m128i *>(tc0 + 16),
      LookUpTc0(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bs + 16)), horizontalRows));
}

void ChromaFilterThresholds(const MacroblockRecord *r, Thresholds *t, uint8_t tc0[16],
                            const uint8_t bs[32], uint32_t flags) {
  const int offset = r->chromaQpIndexOffset;
  const int qpc = ChromaQp(r->qp, offset);
  for (int slot = 0; slot < 4; ++slot)
    SetEdgeThresholds(t, slot, qpc, r);
  const uint8_t *inner = Tc0Row(qpc, r);
  const uint8_t *top = inner, *left = inner;
  if (!(flags & kFilterTop)) {
    t->alpha[2] = 0;
  } else if (r->neighbourB->qp != r->qp) {
    const int av = EdgeQp(qpc, ChromaQp(r->neighbourB->qp, offset));
    SetEdgeThresholds(t, 2, av, r);
    top = Tc0Row(av, r);
  }
  if (!(flags & kFilterLeft)) {
    t->alpha[0] = 0;
  } else if (r->neighbourA->qp != r->qp) {
    const int av = EdgeQp(qpc, ChromaQp(r->neighbourA->qp, offset));
    SetEdgeThresholds(t, 0, av, r);
    left = Tc0Row(av, r);
  }
  // The chroma edges are the luma edges 0 and 2 of each direction.
  uint32_t edges[8];
  memcpy(edges, bs, sizeof(edges));
  const __m128i strengths =
      _mm_set_epi32(static_cast<int32_t>(edges[6]), static_cast<int32_t>(edges[4]),
                    static_cast<int32_t>(edges[2]), static_cast<int32_t>(edges[0]));
  const uint8_t *const rows[4] = {left, inner, top, inner};
  _mm_store_si128(reinterpret_cast<__m128i *>(tc0), LookUpTc0(strengths, rows));
}

} // namespace

uint8_t DeblockAlpha(int index) { return kAlpha[Clamp51(index)]; }
uint8_t DeblockBeta(int index) { return kBeta[Clamp51(index)]; }
uint8_t DeblockTc0(int index, int bs) { return kTc0[Clamp51(index)][bs]; }

void DeblockPicture(const CurrentPicture *picture, const MacroblockRecord *records) {
  const uint32_t w = picture->widthMbs;
  const uint32_t h = picture->heightMbs;
  const int32_t lumaStep = static_cast<int32_t>(w) * 16;
  const int32_t chromaStep = static_cast<int32_t>(w) * 8;
  uint8_t *cbPlane = picture->buffer + 256 * w * h;
  uint8_t *crPlane = cbPlane + 64 * w * h;
  for (uint32_t row = 0; row < h; ++row)
    for (uint32_t column = 0; column < w; ++column) {
      const MacroblockRecord *r = &records[row * w + column];
      if (r->disableDeblockingFilterIdc == 1)
        continue;
      uint32_t flags = kFilterInner;
      const bool sameSliceOnly = r->disableDeblockingFilterIdc == 2;
      if (r->neighbourA && (!sameSliceOnly || r->neighbourA->sliceId == r->sliceId))
        flags |= kFilterLeft;
      if (r->neighbourB && (!sameSliceOnly || r->neighbourB->sliceId == r->sliceId))
        flags |= kFilterTop;
      alignas(16) uint8_t bs[32];
      if (!ComputeBoundaryStrengths(r, bs, flags))
        continue;
      Thresholds t;
      alignas(16) uint8_t tc0[32];
      LumaFilterThresholds(r, &t, tc0, bs, flags);
      uint8_t *luma = picture->buffer + row * w * 256 + column * 16;
      DeblockLumaVerticalEdges(luma, lumaStep, t.alpha, t.beta, tc0, bs);
      DeblockLumaHorizontalEdges(luma, lumaStep, t.alpha + 2, t.beta + 2, tc0 + 16, bs + 16);
      alignas(16) uint8_t chromaTc0[16];
      ChromaFilterThresholds(r, &t, chromaTc0, bs, flags);
      const uint32_t chromaOffset = row * w * 64 + column * 8;
      uint8_t *const planes[2] = {cbPlane + chromaOffset, crPlane + chromaOffset};
      DeblockBothChromaVerticalEdges(planes, chromaStep, t.alpha, t.beta, chromaTc0, bs);
      DeblockBothChromaHorizontalEdges(planes, chromaStep, t.alpha + 2, t.beta + 2, chromaTc0 + 8,
                                       bs + 16);
    }
}
