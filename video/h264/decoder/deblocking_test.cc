/*
 * Checks ComputeBoundaryStrengths twice over: against strings written by hand for small changes to
 * a still picture, and against a plain second implementation on random pictures. StrengthFixture
 * builds two quiet macroblocks, a case's setup disturbs them, and Strengths turns the 32 result
 * bytes into text. PlainStrength rates one segment from the two blocks beside it, and
 * PlainStrengths calls it along the edges of a macroblock in the same byte layout. No samples are
 * filtered here.
 */
#include "video/h264/decoder/deblocking.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Just the two addresses count: references are told apart by pointer, and the bytes behind them
// are not read here.
const uint8_t kPictureA[1] = {0};
const uint8_t kPictureB[1] = {0};

// Two macroblocks side by side in one slice; the right one is the current macroblock.
struct StrengthFixture {
  MacroblockRecord records[2];

  StrengthFixture() {
    // Clearing comes before linking, since it would wipe the neighbour pointers. These point into
    // this object's own array, so a copied fixture would still refer to the source's records.
    memset(records, 0, sizeof(records));
    LinkMbNeighbours(records, 2, 2);
    for (MacroblockRecord &r : records) {
      r.mbTypeCode = kMbP16x16;
      for (const uint8_t *&ref : r.refPicture)
        ref = kPictureA;
    }
  }
  MacroblockRecord &Current() { return records[1]; }
  // Strengths as "vertical edges | horizontal edges", each edge's four segments in a row.
  std::string Strengths() {
    // Not cleared, so the zeros expected for the top edge, which is not requested, must be written
    // by the function under test.
    uint8_t bs[32];
    ComputeBoundaryStrengths(&Current(), bs, kFilterInner | kFilterLeft);
    std::string text;
    for (int i = 0; i < 32; ++i) {
      text += static_cast<char>('0' + bs[i]);
      if (i % 4 == 3 && i != 31)
        text += i == 15 ? " | " : " ";
    }
    return text;
  }
};

void SetMv(MacroblockRecord &r, int x, int y, uint32_t mv) { r.mv[BlockAt(x, y)] = mv; }

TEST(BoundaryStrengthTest, InterRulesPerSegment) {
  struct Case {
    const char *name;
    void (*setup)(StrengthFixture &);
    const char *expected;
  };
  // Digit s of group e is segment s of edge e. A block at (x, y) touches vertical edges x and x +
  // 1 at segment y, and horizontal edges y and y + 1 at segment x. So (1, 2) appears in groups 1
  // and 2 at digit 2, then in groups 2 and 3 at digit 1.
  const Case cases[] = {
      {"still, nothing coded", [](StrengthFixture &) {},
       "0000 0000 0000 0000 | 0000 0000 0000 0000"},
      {"a coded block at (1, 2) marks the four edges around it",
       [](StrengthFixture &f) { f.Current().totalCoeff[BlockAt(1, 2)] = 3; },
       "0000 0020 0020 0000 | 0000 0000 0200 0200"},
      {"a coded block of the left neighbour's column 3",
       [](StrengthFixture &f) { f.records[0].totalCoeff[BlockAt(3, 1)] = 1; },
       "0200 0000 0000 0000 | 0000 0000 0000 0000"},
      {"vectors 4 quarter samples apart across the left edge",
       [](StrengthFixture &f) {
         for (int n = 0; n < 16; ++n)
           f.records[0].mv[n] = PackMv(-4, 3);
       },
       "1111 0000 0000 0000 | 0000 0000 0000 0000"},
      {"vectors 3 quarter samples apart",
       [](StrengthFixture &f) {
         for (int n = 0; n < 16; ++n)
           f.records[0].mv[n] = PackMv(3, -3);
       },
       "0000 0000 0000 0000 | 0000 0000 0000 0000"},
      {"another reference picture on the left",
       [](StrengthFixture &f) { f.records[0].refPicture[3] = kPictureB; },
       "0011 0000 0000 0000 | 0000 0000 0000 0000"},
      {"P_8x16 halves apart: the middle column edge only",
       [](StrengthFixture &f) {
         f.Current().mbTypeCode = kMbP8x16;
         for (int y = 0; y < 4; ++y)
           for (int x = 2; x < 4; ++x)
             SetMv(f.Current(), x, y, PackMv(8, 0));
       },
       "0000 0000 1111 0000 | 0000 0000 0000 0000"},
      {"P_16x8 halves apart: the middle row edge, and the left edge beside the moved half",
       [](StrengthFixture &f) {
         f.Current().mbTypeCode = kMbP16x8;
         for (int y = 2; y < 4; ++y)
           for (int x = 0; x < 4; ++x)
             SetMv(f.Current(), x, y, PackMv(0, -5));
       },
       "0011 0000 0000 0000 | 0000 0000 1111 0000"},
      {"P_8x8 with one moved 4x4 block and a coded one beside it",
       [](StrengthFixture &f) {
         f.Current().mbTypeCode = kMbP8x8;
         SetMv(f.Current(), 1, 1, PackMv(0, 4));
         f.Current().totalCoeff[BlockAt(2, 1)] = 1;
       },
       "0000 0100 0200 0200 | 0000 0120 0120 0000"},
      {"an intra neighbour", [](StrengthFixture &f) { f.records[0].mbTypeCode = kMbINxN; },
       "4444 0000 0000 0000 | 0000 0000 0000 0000"},
      {"an intra macroblock", [](StrengthFixture &f) { f.Current().mbTypeCode = kMbI16x16First; },
       "4444 3333 3333 3333 | 0000 3333 3333 3333"},
      {"base mode: coefficients give 1 inside, its macroblock edge 4 as at an intra one",
       [](StrengthFixture &f) {
         f.Current().mbTypeCode = kMbBaseMode;
         f.Current().totalCoeff[BlockAt(0, 3)] = 2;
       },
       "4444 0001 0000 0000 | 0000 0000 0000 1000"},
      {"a base-mode neighbour", [](StrengthFixture &f) { f.records[0].mbTypeCode = kMbBaseMode; },
       "4444 0000 0000 0000 | 0000 0000 0000 0000"},
  };
  for (const Case &c : cases) {
    StrengthFixture f;
    c.setup(f);
    EXPECT_EQ(f.Strengths(), c.expected) << c.name;
  }
}

// The strength rules written out plainly, one segment at a time.
uint8_t PlainStrength(const MacroblockRecord *p, int bp, const MacroblockRecord *q, int bq,
                      bool macroblockEdge) {
  auto intraLike = [](int32_t code) { return IsIntraMb(code) || code == kMbBaseMode; };
  if (macroblockEdge && (intraLike(p->mbTypeCode) || intraLike(q->mbTypeCode)))
    return 4;
  // An intra q at a macroblock edge has already returned 4, so 3 comes from inner edges, where p
  // and q are the same macroblock and testing q is enough.
  if (IsIntraMb(q->mbTypeCode))
    return 3;
  const bool coded = p->totalCoeff[bp] != 0 || q->totalCoeff[bq] != 0;
  // Base mode returns before the motion rules, so its vectors and references have no influence on
  // inner edges.
  if (q->mbTypeCode == kMbBaseMode)
    return coded ? 1 : 0;
  if (coded)
    return 2;
  // References are kept per 8x8 quadrant of four consecutive blocks, hence the shift. Changing
  // refPicture[3] of the left neighbour affects its rows 2 and 3, which gives 0011.
  if (p->refPicture[bp >> 2] != q->refPicture[bq >> 2])
    return 1;
  const int dx = MvX(p->mv[bp]) - MvX(q->mv[bq]);
  const int dy = MvY(p->mv[bp]) - MvY(q->mv[bq]);
  // In quarter samples, 4 is one whole sample: a difference of 3 in both components still gives 0.
  return abs(dx) >= 4 || abs(dy) >= 4 ? 1 : 0;
}

std::string PlainStrengths(MacroblockRecord *r, uint32_t flags) {
  // Edges left out by flags keep this '0'. Inner edges are computed whatever flags says, so
  // callers have to include kFilterInner.
  std::string text(32, '0');
  for (int e = 0; e < 4; ++e)
    for (int s = 0; s < 4; ++s) {
      const int q = BlockAt(e, s);
      if (e > 0)
        text[4 * e + s] = static_cast<char>('0' + PlainStrength(r, BlockAt(e - 1, s), r, q, false));
      else if (flags & kFilterLeft)
        text[s] = static_cast<char>('0' + PlainStrength(r->neighbourA, BlockAt(3, s), r, q, true));
      const int qh = BlockAt(s, e);
      if (e > 0)
        text[16 + 4 * e + s] =
            static_cast<char>('0' + PlainStrength(r, BlockAt(s, e - 1), r, qh, false));
      else if (flags & kFilterTop)
        text[16 + s] =
            static_cast<char>('0' + PlainStrength(r->neighbourB, BlockAt(s, 3), r, qh, true));
    }
  return text;
}

// Random 2x2 pictures of every macroblock kind, with vectors around the 4-sample threshold, two
// reference pictures and sparse coefficients, against the plain rules.
TEST(BoundaryStrengthTest, AgreesWithThePlainRules) {
  std::mt19937 random(45);
  const int32_t kCodes[] = {kMbPSkip,    kMbP16x16, kMbP16x8,       kMbP8x16, kMbP8x8,
                            kMbP8x8Ref0, kMbINxN,   kMbI16x16First, kMbIPcm,  kMbBaseMode};
  const uint8_t *const kPictures[] = {kPictureA, kPictureB};
  for (int round = 0; round < 3000; ++round) {
    MacroblockRecord records[4];
    memset(records, 0, sizeof(records));
    LinkMbNeighbours(records, 2, 4);
    for (MacroblockRecord &r : records) {
      r.mbTypeCode = kCodes[random() % 10];
      // Vectors and references as the partitions of the type share them.
      const int spread = 1 + static_cast<int>(random() % 12);
      // Components lie in -spread..spread, so two vectors differ by at most twice spread: 2 for
      // spread 1, below the threshold, and 24 for spread 12. The cast precedes the subtraction so
      // that small values turn negative instead of wrapping as unsigned.
      auto randomMv = [&] {
        return PackMv(static_cast<int>(random() % (2 * spread + 1)) - spread,
                      static_cast<int>(random() % (2 * spread + 1)) - spread);
      };
      const uint32_t mvs[4] = {randomMv(), randomMv(), randomMv(), randomMv()};
      const uint8_t *const refs[4] = {kPictures[random() % 4 == 0], kPictures[random() % 4 == 0],
                                      kPictures[random() % 4 == 0], kPictures[random() % 4 == 0]};
      for (int n = 0; n < 16; ++n) {
        const int x = BlockX(n), y = BlockY(n);
        int partition = 0;
        if (r.mbTypeCode == kMbP16x8)
          partition = y / 2;
        else if (r.mbTypeCode == kMbP8x16)
          partition = x / 2;
        r.mv[n] =
            r.mbTypeCode == kMbP8x8 || r.mbTypeCode == kMbP8x8Ref0 ? randomMv() : mvs[partition];
      }
      // kMbP8x8Ref0 stays at partition 0: one reference for the four quadrants, though its vectors
      // vary per block.
      for (int q = 0; q < 4; ++q) {
        int partition = 0;
        if (r.mbTypeCode == kMbP16x8)
          partition = q / 2;
        else if (r.mbTypeCode == kMbP8x16)
          partition = q % 2;
        else if (r.mbTypeCode == kMbP8x8)
          partition = q;
        r.refPicture[q] = refs[partition];
      }
      for (uint8_t &count : r.totalCoeff)
        count = random() % 5 == 0 ? static_cast<uint8_t>(1 + random() % 16) : 0;
    }
    // The bottom right macroblock has both neighbours, records[2] on the left and records[1]
    // above.
    MacroblockRecord *current = &records[3];
    // Steps of 2 keep bit 0 set and give 1, 3, 5 and 7: inner edges alone, with top, with left,
    // with both.
    for (uint32_t flags = kFilterInner; flags <= (kFilterInner | kFilterTop | kFilterLeft);
         flags += 2) {
      uint8_t bs[32];
      const int any = ComputeBoundaryStrengths(current, bs, flags);
      std::string text;
      for (uint8_t strength : bs)
        text += static_cast<char>('0' + strength);
      const std::string expected = PlainStrengths(current, flags);
      ASSERT_EQ(text, expected) << "round " << round << ", flags " << flags << ", types "
                                << records[1].mbTypeCode << " above, " << records[2].mbTypeCode
                                << " left, " << current->mbTypeCode << " current";
      // The bool compares as 0 or 1, so the return value must be exactly 1 when a strength is set,
      // tighter than the non-zero the header promises.
      EXPECT_EQ(any, expected != std::string(32, '0')) << "round " << round;
    }
  }
}

} // namespace
