#include "video/h264/decoder/deblocking.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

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

bool HasCoefficients(const MacroblockRecord *r, int block) { return r->totalCoeff[block] != 0; }

// Rules 2 and 3 of the inter strength: different pictures or vectors 4 quarter samples apart.
uint8_t MotionStrength(const MacroblockRecord *p, int bp, const MacroblockRecord *q, int bq) {
  if (p->refPicture[bp >> 2] != q->refPicture[bq >> 2])
    return 1;
  const uint32_t a = p->mv[bp];
  const uint32_t b = q->mv[bq];
  return (abs(MvX(a) - MvX(b)) >= 4 || abs(MvY(a) - MvY(b)) >= 4) ? 1 : 0;
}

uint8_t InterStrength(const MacroblockRecord *p, int bp, const MacroblockRecord *q, int bq) {
  if (HasCoefficients(p, bp) || HasCoefficients(q, bq))
    return 2;
  return MotionStrength(p, bp, q, bq);
}

bool IntraAtEdge(int32_t code) { return IsIntraMb(code) || code == kMbBaseMode; }

// Strengths of one macroblock edge against neighbour `other`; for the top edge the current blocks
// of row 0 meet the neighbour's row 3, for the left edge column 0 meets column 3.
void EdgeStrengths(const MacroblockRecord *r, const MacroblockRecord *other, bool vertical,
                   uint8_t *out) {
  // A base-mode macroblock counts as intra at macroblock edges, as the encoder filters them.
  if (IntraAtEdge(r->mbTypeCode) || IntraAtEdge(other->mbTypeCode)) {
    memset(out, 4, 4);
    return;
  }
  // Blocks in decoding order: row 0 is 0, 1, 4, 5 and row 3 is 10, 11, 14, 15; column 0 is
  // 0, 2, 8, 10 and column 3 is 5, 7, 13, 15.
  static const uint8_t kFirst[2][4] = {{0, 1, 4, 5}, {0, 2, 8, 10}};
  static const uint8_t kLast[2][4] = {{10, 11, 14, 15}, {5, 7, 13, 15}};
  const uint8_t *qBlocks = kFirst[vertical];
  const uint8_t *pBlocks = kLast[vertical];
  for (int s = 0; s < 4; ++s)
    out[s] = InterStrength(other, pBlocks[s], r, qBlocks[s]);
}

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

// Writes `strength` for the set bits of the three inner edges of a mask held as bit 4 edge +
// segment, and 0 elsewhere.
void FillInnerEdges(uint32_t mask, uint8_t strength, uint8_t *edges) {
  for (int e = 1; e < 4; ++e)
    for (int s = 0; s < 4; ++s)
      edges[4 * e + s] = (mask >> (4 * e + s)) & 1 ? strength : 0;
}

} // namespace

int ComputeBoundaryStrengths(const MacroblockRecord *r, uint8_t bs[32], uint32_t flags) {
  memset(bs, 0, 32);
  if (flags & kFilterTop)
    EdgeStrengths(r, r->neighbourB, false, bs + 16);
  if (flags & kFilterLeft)
    EdgeStrengths(r, r->neighbourA, true, bs);
  const int32_t code = r->mbTypeCode;
  if (IsIntraMb(code)) {
    memset(bs + 4, 3, 12);
    memset(bs + 20, 3, 12);
    return 1;
  }
  const uint32_t coded = CodedRasterMask(r);
  // Inner edge e of a row or column is coded when the block at e or the one before it is.
  const uint32_t vertical = Transpose4x4Bits((coded | (coded << 1)) & 0xEEEE);
  const uint32_t horizontal = (coded | (coded << 4)) & 0xFFF0;
  const uint8_t codedStrength = code == kMbBaseMode ? 1 : 2;
  if (vertical)
    FillInnerEdges(vertical, codedStrength, bs);
  if (horizontal)
    FillInnerEdges(horizontal, codedStrength, bs + 16);
  // Only P_16x8, P_8x16 and the 8x8 types have partition edges inside, where uncoded segments
  // take the motion rules.
  if (code >= kMbP16x8) {
    for (int dir = 0; dir < 2; ++dir) {
      const bool isVertical = dir == 0;
      if (code == (isVertical ? kMbP16x8 : kMbP8x16))
        continue;
      const uint32_t codedEdges = isVertical ? vertical : horizontal;
      for (int e = 1; e < 4; ++e) {
        if (code < kMbP8x8 && e != 2)
          continue;
        for (int s = 0; s < 4; ++s) {
          if ((codedEdges >> (4 * e + s)) & 1)
            continue;
          const int q = isVertical ? BlockAt(e, s) : BlockAt(s, e);
          const int p = isVertical ? BlockAt(e - 1, s) : BlockAt(s, e - 1);
          bs[(isVertical ? 0 : 16) + 4 * e + s] = MotionStrength(r, p, r, q);
        }
      }
    }
  }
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

// tC0 of four segments at `bsOffset` with indexA from `qp`; the kernels skip an edge whose
// strengths are all 0 and read no tC0 for it.
void SetTc0(uint8_t *tc0, const uint8_t *bs, int qp, const MacroblockRecord *r) {
  uint32_t strengths;
  memcpy(&strengths, bs, sizeof(strengths));
  if (strengths == 0)
    return;
  const uint8_t *row = kTc0[Clamp51(qp + r->filterOffsetA)];
  for (int s = 0; s < 4; ++s)
    tc0[s] = row[bs[s]];
}

void LumaFilterThresholds(const MacroblockRecord *r, Thresholds *t, uint8_t tc0[32],
                          const uint8_t bs[32], uint32_t flags) {
  const int qp = r->qp;
  for (int slot = 0; slot < 4; ++slot)
    SetEdgeThresholds(t, slot, qp, r);
  for (int i = 0; i < 32; i += 4)
    SetTc0(tc0 + i, bs + i, qp, r);
  if (!(flags & kFilterTop)) {
    t->alpha[2] = t->beta[2] = 0;
  } else if (r->neighbourB->qp != qp) {
    const int av = (qp + r->neighbourB->qp + 1) >> 1;
    SetEdgeThresholds(t, 2, av, r);
    SetTc0(tc0 + 16, bs + 16, av, r);
  }
  if (!(flags & kFilterLeft)) {
    t->alpha[0] = t->beta[0] = 0;
  } else if (r->neighbourA->qp != qp) {
    const int av = (qp + r->neighbourA->qp + 1) >> 1;
    SetEdgeThresholds(t, 0, av, r);
    SetTc0(tc0, bs, av, r);
  }
}

void ChromaFilterThresholds(const MacroblockRecord *r, Thresholds *t, uint8_t tc0[16],
                            const uint8_t bs[32], uint32_t flags) {
  const int offset = r->chromaQpIndexOffset;
  const int qpc = ChromaQp(r->qp, offset);
  for (int slot = 0; slot < 4; ++slot)
    SetEdgeThresholds(t, slot, qpc, r);
  SetTc0(tc0, bs, qpc, r);
  SetTc0(tc0 + 4, bs + 8, qpc, r);
  SetTc0(tc0 + 8, bs + 16, qpc, r);
  SetTc0(tc0 + 12, bs + 24, qpc, r);
  if (!(flags & kFilterTop)) {
    t->alpha[2] = 0;
  } else if (r->neighbourB->qp != r->qp) {
    const int av = (qpc + ChromaQp(r->neighbourB->qp, offset) + 1) >> 1;
    SetEdgeThresholds(t, 2, av, r);
    SetTc0(tc0 + 8, bs + 16, av, r);
  }
  if (!(flags & kFilterLeft)) {
    t->alpha[0] = 0;
  } else if (r->neighbourA->qp != r->qp) {
    const int av = (qpc + ChromaQp(r->neighbourA->qp, offset) + 1) >> 1;
    SetEdgeThresholds(t, 0, av, r);
    SetTc0(tc0, bs, av, r);
  }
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
      alignas(16) uint8_t tc0[32] = {0};
      LumaFilterThresholds(r, &t, tc0, bs, flags);
      uint8_t *luma = picture->buffer + row * w * 256 + column * 16;
      DeblockLumaVerticalEdges(luma, lumaStep, t.alpha, t.beta, tc0, bs);
      DeblockLumaHorizontalEdges(luma, lumaStep, t.alpha + 2, t.beta + 2, tc0 + 16, bs + 16);
      alignas(16) uint8_t chromaTc0[16] = {0};
      ChromaFilterThresholds(r, &t, chromaTc0, bs, flags);
      for (uint8_t *plane : {cbPlane, crPlane}) {
        uint8_t *p = plane + row * w * 64 + column * 8;
        DeblockChromaVerticalEdges(p, chromaStep, t.alpha, t.beta, chromaTc0, bs);
        DeblockChromaHorizontalEdges(p, chromaStep, t.alpha + 2, t.beta + 2, chromaTc0 + 8,
                                     bs + 16);
      }
    }
}
