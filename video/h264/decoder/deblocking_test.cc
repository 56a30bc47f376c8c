#include "video/h264/decoder/deblocking.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

const uint8_t kPictureA[1] = {0};
const uint8_t kPictureB[1] = {0};

// Two macroblocks side by side in one slice; the right one is the current macroblock.
struct StrengthFixture {
  MacroblockRecord records[2];

  StrengthFixture() {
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

} // namespace
