/*
 * Expands compact arrays of code lengths and values into two forms: code lists whose entry
 * position is the decoded value, and lookup tables indexed by upcoming bits. BuildTables fills the
 * lists first and then derives the lookup tables from them, since FillDecodeTable walks finished
 * lists up to their zero-length terminator. GetTables runs this once, on first use, and the
 * accessors at the end index into that constant result without checking their arguments.
 */
#include "video/h264/decoder/cavlc_tables.h"

namespace {

// Table 9-5 by [nC class][TotalCoeff * 4 + TrailingOnes]: code length and value.
const uint8_t kTokenLength[4][68] = {
    {1,  0,  0,  0,  6,  2,  0,  0,  8,  6,  3,  0,  9,  8,  7,  5,  10, 9,  8,  6,  11, 10, 9,
     7,  13, 11, 10, 8,  13, 13, 11, 9,  13, 13, 13, 10, 14, 14, 13, 11, 14, 14, 14, 13, 15, 15,
     14, 14, 15, 15, 15, 14, 16, 15, 15, 15, 16, 16, 16, 15, 16, 16, 16, 16, 16, 16, 16, 16},
    {2,  0,  0,  0,  6,  2,  0,  0,  6,  5,  3,  0,  7,  6,  6,  4,  8,  6,  6,  4,  8,  7,  7,
     5,  9,  8,  8,  6,  11, 9,  9,  6,  11, 11, 11, 7,  12, 11, 11, 9,  12, 12, 12, 11, 12, 12,
     12, 11, 13, 13, 13, 12, 13, 13, 13, 13, 13, 14, 13, 13, 14, 14, 14, 13, 14, 14, 14, 14},
    {4, 0, 0, 0, 6, 4, 0,  0, 6, 5, 4,  0,  6,  5,  5,  4,  7,  5,  5,  4,  7,  5, 5,
     4, 7, 6, 6, 4, 7, 6,  6, 4, 8, 7,  7,  5,  8,  8,  7,  6,  9,  8,  8,  7,  9, 9,
     8, 8, 9, 9, 9, 8, 10, 9, 9, 9, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
    {6, 0, 0, 0, 6, 6, 0, 0, 6, 6, 6, 0, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
     6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
     6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
};
// Values are right-aligned, so they mean nothing without the matching length: in class 0,
// TotalCoeff 1 with TrailingOnes 1 has length 2 and value 1, the bits 01. Slots with length 0 are
// impossible pairs (more trailing ones than coefficients) and never reach a list.
const uint8_t kTokenCode[4][68] = {
    {1, 0,  0,  0,  5,  1,  0,  0, 7, 4,  1,  0,  7,  6,  5,  3,  7, 6,  5,  3,  7,  6,  5,
     4, 15, 6,  5,  4,  11, 14, 5, 4, 8,  10, 13, 4,  15, 14, 9,  4, 11, 10, 13, 12, 15, 14,
     9, 12, 11, 10, 13, 8,  15, 1, 9, 12, 11, 14, 13, 8,  7,  10, 9, 12, 4,  6,  5,  8},
    {3, 0, 0,  0,  11, 2,  0,  0,  7, 7,  3,  0,  7, 10, 9,  5, 7,  6,  5,  4,  4,  6, 5,
     6, 7, 6,  5,  8,  15, 6,  5,  4, 11, 14, 13, 4, 15, 10, 9, 4,  11, 14, 13, 12, 8, 10,
     9, 8, 15, 14, 13, 12, 11, 10, 9, 12, 7,  11, 6, 8,  9,  8, 10, 1,  7,  6,  5,  4},
    {15, 0,  0,  0,  15, 14, 0,  0, 11, 15, 13, 0,  8,  12, 14, 12, 15, 10, 11, 11, 11, 8,  9,
     10, 9,  14, 13, 9,  8,  10, 9, 8,  15, 14, 13, 13, 11, 14, 10, 12, 15, 10, 13, 12, 11, 14,
     9,  12, 8,  10, 13, 8,  13, 7, 9,  12, 9,  12, 11, 10, 5,  8,  7,  6,  1,  4,  3,  2},
    {3,  0,  0,  0,  0,  1,  0,  0,  4,  5,  6,  0,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
     19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
     42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63},
};
// Chroma DC (nC = -1), TotalCoeff 0..4.
const uint8_t kChromaDcTokenLength[20] = {2, 0, 0, 0, 6, 1, 0, 0, 6, 6,
                                          3, 0, 6, 7, 7, 6, 6, 8, 8, 7};
const uint8_t kChromaDcTokenCode[20] = {1, 0, 0, 0, 7, 1, 0, 0, 4, 6, 1, 0, 3, 3, 2, 5, 2, 3, 2, 0};

// Tables 9-7 and 9-8 by TotalCoeff 1..15, total_zeros 0..16 - TotalCoeff.
const uint8_t kTotalZerosLength[15][16] = {
    {1, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 9},
    {3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 6, 6, 6, 6},
    {4, 3, 3, 3, 4, 4, 3, 3, 4, 5, 5, 6, 5, 6},
    {5, 3, 4, 4, 3, 3, 3, 4, 3, 4, 5, 5, 5},
    {4, 4, 4, 3, 3, 3, 3, 3, 4, 5, 4, 5},
    {6, 5, 3, 3, 3, 3, 3, 3, 4, 3, 6},
    {6, 5, 3, 3, 3, 2, 3, 4, 3, 6},
    {6, 4, 5, 3, 2, 2, 3, 3, 6},
    {6, 6, 4, 2, 2, 3, 2, 5},
    {5, 5, 3, 2, 2, 2, 4},
    {4, 4, 3, 3, 1, 3},
    {4, 4, 2, 1, 3},
    {3, 3, 1, 2},
    {2, 2, 1},
    {1, 1},
};
// A 0 here can be a real code, such as the six zero bits that end the second row. Only the entry
// count BuildTables passes for a row separates codes from the padding after them.
const uint8_t kTotalZerosCode[15][16] = {
    {1, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 1},
    {7, 6, 5, 4, 3, 5, 4, 3, 2, 3, 2, 3, 2, 1, 0},
    {5, 7, 6, 5, 4, 3, 4, 3, 2, 3, 2, 1, 1, 0},
    {3, 7, 5, 4, 6, 5, 4, 3, 3, 2, 2, 1, 0},
    {5, 4, 3, 7, 6, 5, 4, 3, 2, 1, 1, 0},
    {1, 1, 7, 6, 5, 4, 3, 2, 1, 1, 0},
    {1, 1, 5, 4, 3, 3, 2, 1, 1, 0},
    {1, 1, 1, 3, 3, 2, 2, 1, 0},
    {1, 0, 1, 3, 2, 1, 1, 1},
    {1, 0, 1, 3, 2, 1, 1},
    {0, 1, 1, 2, 1, 3},
    {0, 1, 1, 1, 1},
    {0, 1, 1, 1},
    {0, 1, 1},
    {0, 1},
};
// Table 9-9 (a), TotalCoeff 1..3.
const uint8_t kChromaDcZerosLength[3][4] = {{1, 2, 3, 3}, {1, 2, 2}, {1, 1}};
const uint8_t kChromaDcZerosCode[3][4] = {{1, 1, 1, 0}, {1, 1, 0}, {1, 0}};
// Table 9-10 by zerosLeft 1..6 and > 6.
const uint8_t kRunBeforeLength[7][16] = {
    {1, 1},
    {1, 2, 2},
    {2, 2, 2, 2},
    {2, 2, 2, 3, 3},
    {2, 2, 3, 3, 3, 3},
    {2, 3, 3, 3, 3, 3, 3},
    {3, 3, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11},
};
const uint8_t kRunBeforeCode[7][16] = {
    {1, 0},
    {1, 1, 0},
    {3, 2, 1, 0},
    {3, 2, 1, 1, 0},
    {3, 2, 3, 2, 1, 0},
    {3, 0, 1, 3, 2, 5, 4},
    {7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1},
};

// Each list has room for its longest content plus a terminator. For coeff_token that is 1 + 2 + 3
// + 14 * 4 = 62 valid pairs and one end slot.
struct Tables {
  VlcCodeEntry coeffToken[5][63];
  // Indexed by position in a coeff_token list. One pair of arrays serves all five lists because
  // they share the same entry order; chroma DC merely stops earlier.
  uint8_t trailingOnes[64];
  uint8_t totalCoeff[64];
  VlcCodeEntry levelPrefix[17];
  VlcCodeEntry totalZeros[15][17];
  VlcCodeEntry chromaDcZeros[3][5];
  VlcCodeEntry runBefore[7][16];
  VlcDecodeTable coeffTokenTables[5];
  VlcDecodeTable totalZerosTables[15];
  VlcDecodeTable chromaDcZerosTables[3];
  VlcDecodeTable runBeforeTables[7];
};

// Expects a zeroed table: slots no code claims must stay 0, which cannot be mistaken for an entry
// because a stored length is at least 1.
void FillDecodeTable(VlcDecodeTable *table, const VlcCodeEntry *list) {
  table->list = list;
  for (uint32_t i = 0; list[i].length != 0; ++i) {
    const uint32_t length = list[i].length;
    const uint32_t code = static_cast<uint32_t>(list[i].code);
    // Five bits hold the longest length, 16, and the largest index, 61, still fits in the 11 bits
    // above them.
    const uint16_t entry = static_cast<uint16_t>((i << 5) | length);
    if (length <= kVlcDirectBits) {
      // Left-aligns the code in the 8-bit window and claims every value of the bits after it.
      // Class 0 entry 5 (length 3, value 1) starts at 1 << 5 = 32 and fills direct[32] to
      // direct[63] with (5 << 5) | 3 = 163.
      const uint32_t first = code << (kVlcDirectBits - length);
      for (uint32_t k = 0; k < (1u << (kVlcDirectBits - length)); ++k)
        table->direct[first + k] = entry;
      continue;
    }
    // __builtin_clz is undefined for 0, so this test has to come before it.
    if (code == 0)
      continue; // no one bit: left to the search
    // Leading zeros are the length minus the significant bits of the value. Class 0 entry 6 has
    // length 9 and value 7, the bits 000000111: zeros is 9 - 32 + 29 = 6, suffixLength 2 and
    // suffix 3, so it fills byZeros[6][12] to byZeros[6][15].
    const uint32_t zeros = length - 32 + static_cast<uint32_t>(__builtin_clz(code));
    const uint32_t suffixLength = length - zeros - 1;
    // Every code over 8 bits in these arrays has a value of at most 15, hence a suffix of at most
    // 3 bits, so none is dropped here. A new table with longer suffixes would depend on the list
    // search.
    if (suffixLength > kVlcSuffixBits)
      continue;
    const uint32_t suffix = code & ((1u << suffixLength) - 1);
    const uint32_t first = suffix << (kVlcSuffixBits - suffixLength);
    for (uint32_t k = 0; k < (1u << (kVlcSuffixBits - suffixLength)); ++k)
      table->byZeros[zeros][first + k] = entry;
  }
}

// The list needs count + 1 slots. The count must leave out a row's zero padding, because a zero
// length would end the list early.
void FillList(VlcCodeEntry *list, const uint8_t *lengths, const uint8_t *codes, int count) {
  int out = 0;
  for (int i = 0; i < count; ++i)
    list[out++] = {lengths[i], codes[i]};
  list[out] = {0, 0};
}

Tables BuildTables() {
  // Zeroing also terminates the lists filled entry by entry below, and marks all lookup slots as
  // unclaimed.
  Tables t{};
  int index = 0;
  for (int tc = 0; tc <= 16; ++tc)
    for (int t1 = 0; t1 <= (tc < 3 ? tc : 3); ++t1) {
      t.trailingOnes[index] = static_cast<uint8_t>(t1);
      t.totalCoeff[index] = static_cast<uint8_t>(tc);
      for (int c = 0; c < 4; ++c)
        t.coeffToken[c][index] = {kTokenLength[c][tc * 4 + t1], kTokenCode[c][tc * 4 + t1]};
      // The chroma DC arrays cover only TotalCoeff 0 to 4; index still advances in step with the
      // other classes.
      if (tc <= 4)
        t.coeffToken[4][index] = {kChromaDcTokenLength[tc * 4 + t1],
                                  kChromaDcTokenCode[tc * 4 + t1]};
      ++index;
    }
  // The chroma DC list stops after TotalCoeff 4 (14 entries).
  t.coeffToken[4][14] = {0, 0};
  // A prefix of p is p zero bits and a one: p = 3 gives length 4, value 1, the bits 0001.
  for (int p = 0; p < 16; ++p)
    t.levelPrefix[p] = {static_cast<uint8_t>(p + 1), 1};
  for (int tc = 1; tc <= 15; ++tc)
    FillList(t.totalZeros[tc - 1], kTotalZerosLength[tc - 1], kTotalZerosCode[tc - 1], 17 - tc);
  // With tc of the 4 coefficients present, 0 to 4 - tc zeros can occur, hence 5 - tc entries. A
  // full block has no choice left and so no list.
  for (int tc = 1; tc <= 3; ++tc)
    FillList(t.chromaDcZeros[tc - 1], kChromaDcZerosLength[tc - 1], kChromaDcZerosCode[tc - 1],
             5 - tc);
  // With z zeros left the run is 0 to z, giving z + 1 entries. The seventh list serves all larger
  // counts and covers runs 0 to 14.
  for (int z = 1; z <= 7; ++z)
    FillList(t.runBefore[z - 1], kRunBeforeLength[z - 1], kRunBeforeCode[z - 1],
             z < 7 ? z + 1 : 15);
  // Must follow the list filling above: a list still empty would yield a table with no entries.
  for (int c = 0; c < 5; ++c)
    FillDecodeTable(&t.coeffTokenTables[c], t.coeffToken[c]);
  for (int i = 0; i < 15; ++i)
    FillDecodeTable(&t.totalZerosTables[i], t.totalZeros[i]);
  for (int i = 0; i < 3; ++i)
    FillDecodeTable(&t.chromaDcZerosTables[i], t.chromaDcZeros[i]);
  for (int i = 0; i < 7; ++i)
    FillDecodeTable(&t.runBeforeTables[i], t.runBefore[i]);
  return t;
}

// Initialisation of a function-local static happens once, even if several threads make the first
// call together.
const Tables &GetTables() {
  static const Tables tables = BuildTables();
  return tables;
}

} // namespace

const VlcCodeEntry *CoeffTokenList(int selector) { return GetTables().coeffToken[selector]; }
uint8_t CoeffTokenTrailingOnes(int index) { return GetTables().trailingOnes[index]; }
uint8_t CoeffTokenTotalCoeff(int index) { return GetTables().totalCoeff[index]; }
const VlcCodeEntry *LevelPrefixList() { return GetTables().levelPrefix; }
// totalCoeff starts at 1 because a block without coefficients has no total_zeros; 0 would index
// before the array.
const VlcCodeEntry *TotalZerosList(int totalCoeff, bool chromaDc) {
  return chromaDc ? GetTables().chromaDcZeros[totalCoeff - 1]
                  : GetTables().totalZeros[totalCoeff - 1];
}
const VlcCodeEntry *RunBeforeList(int zerosLeft) { return GetTables().runBefore[zerosLeft - 1]; }
const VlcDecodeTable &CoeffTokenTable(int selector) {
  return GetTables().coeffTokenTables[selector];
}
const VlcDecodeTable &TotalZerosTable(int totalCoeff, bool chromaDc) {
  return chromaDc ? GetTables().chromaDcZerosTables[totalCoeff - 1]
                  : GetTables().totalZerosTables[totalCoeff - 1];
}
// zerosLeft is not clamped here, so a count of 9 has to arrive as 7. Zero has no table, as no run
// remains to be coded.
const VlcDecodeTable &RunBeforeTable(int zerosLeft) {
  return GetTables().runBeforeTables[zerosLeft - 1];
}
