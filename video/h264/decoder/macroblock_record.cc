/*
 * Works out where neighbours lie, at two levels: links between macroblock records, and tables that
 * give for each 4x4 block a selector and a block index. A caller looks up the block in the tables,
 * then passes the selector to GetNeighbourMb to follow the record's links. Both are purely
 * geometric, so slice membership still has to be checked separately. The links must be set before
 * any lookup through them.
 */
#include "video/h264/decoder/macroblock_record.h"

namespace {

// Neighbour of luma block n at offset (dx, dy) in 4x4 units (6.4.11.4).
NeighbourBlock LumaNeighbour(int n, int dx, int dy) {
  int x = BlockX(n) + dx;
  int y = BlockY(n) + dy;
  uint8_t selector = kSelectCurrent;
  if (y < 0) {
    if (x < 0)
      selector = 3;
    else if (x > 3)
      selector = 2;
    else
      selector = 1;
  } else if (x < 0) {
    selector = 0;
  } else if (x > 3) {
    // To the right and not above means the next macroblock, which is decoded later.
    return {kNotAvailable, 0};
  }
  // Wraps the position into the neighbouring macroblock: above right of block 5 is (4, -1), which
  // becomes (0, 3), block 10 of selector 2.
  x &= 3;
  y &= 3;
  const int block = BlockAt(x, y);
  // Inside the macroblock only blocks decoded earlier exist.
  if (selector == kSelectCurrent && block > n)
    return {kNotAvailable, 0};
  return {selector, static_cast<uint8_t>(block)};
}

// Chroma 4x4 blocks of one plane in raster order 0..3, first index base (16 or 20).
NeighbourBlock ChromaNeighbour(int n, int dx, int dy) {
  const int base = n < 20 ? 16 : 20;
  int x = ((n - base) & 1) + dx;
  int y = ((n - base) >> 1) + dy;
  uint8_t selector = kSelectCurrent;
  if (y < 0)
    selector = x < 0 ? 3 : (x > 1 ? 2 : 1);
  else if (x < 0)
    selector = 0;
  else if (x > 1)
    return {kNotAvailable, 0};
  x &= 1;
  y &= 1;
  const int block = base + y * 2 + x;
  if (selector == kSelectCurrent && block > n)
    return {kNotAvailable, 0};
  return {selector, static_cast<uint8_t>(block)};
}

NeighbourBlockTables BuildTables() {
  NeighbourBlockTables t{};
  for (int n = 0; n < 24; ++n) {
    auto f = n < 16 ? LumaNeighbour : ChromaNeighbour;
    t.left[n] = f(n, -1, 0);
    t.above[n] = f(n, 0, -1);
    t.aboveRight[n] = f(n, 1, -1);
    t.aboveLeft[n] = f(n, -1, -1);
  }
  return t;
}

} // namespace

const NeighbourBlockTables &GetNeighbourBlockTables() {
  // Built on the first call and shared afterwards.
  static const NeighbourBlockTables tables = BuildTables();
  return tables;
}

// The links point into the array itself, so they hold only while it stays where it is. With a
// width of 4, record 5 gets A 4, B 1, C 2 and D 0.
void LinkMbNeighbours(MacroblockRecord *records, uint32_t widthMbs, uint32_t picSizeInMbs) {
  for (uint32_t i = 0; i < picSizeInMbs; ++i) {
    const uint32_t column = i % widthMbs;
    const bool top = i < widthMbs;
    MacroblockRecord *r = &records[i];
    r->neighbourA = column > 0 ? r - 1 : nullptr;
    r->neighbourB = top ? nullptr : r - widthMbs;
    r->neighbourC = !top && column + 1 < widthMbs ? r - widthMbs + 1 : nullptr;
    r->neighbourD = !top && column > 0 ? r - widthMbs - 1 : nullptr;
  }
}

MacroblockRecord *GetNeighbourMb(MacroblockRecord *record, uint32_t selector) {
  switch (selector) {
  case 0:
    return record->neighbourA;
  case 1:
    return record->neighbourB;
  case 2:
    return record->neighbourC;
  case 3:
    return record->neighbourD;
  case 4:
    return record;
  default:
    return nullptr;
  }
}

// Requires mbAddr below picSizeInMbs. Returning 0 is unambiguous, as a found address is at least
// 1.
uint32_t NextMbInSliceGroup(const uint32_t *map, uint32_t picSizeInMbs, uint32_t mbAddr) {
  const uint32_t group = map[mbAddr];
  for (uint32_t i = mbAddr + 1; i < picSizeInMbs; ++i)
    if (map[i] == group)
      return i;
  return 0;
}
