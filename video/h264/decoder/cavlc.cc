#include "video/h264/decoder/cavlc.h"

#include <cstring>

namespace {

// Zig-zag scan of 4x4 frame blocks: scan position to raster position.
const uint8_t kZigZag4x4[16] = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};
constexpr uint32_t kResidualCopyBytes = 801;
// coeff_token, sixteen levels of 28 bits, total_zeros and fourteen runs, and the block reader's
// 15 bytes of look-ahead.
constexpr uint32_t kBlockReadBytes = 128;

// The next 32 bits at bit offset 0..7 of p, from one 8-byte load: callers keep 8 bytes readable.
uint32_t Peek32(const uint8_t *p, uint32_t offset) {
  uint64_t word;
  memcpy(&word, p, sizeof(word));
  return static_cast<uint32_t>((__builtin_bswap64(word) << offset) >> 32);
}

void Advance(const uint8_t **cursor, uint32_t *bitOffset, uint32_t n) {
  const uint32_t total = *bitOffset + n;
  *cursor += total >> 3;
  *bitOffset = total & 7;
}

} // namespace

uint32_t ReadRawBits(const uint8_t **cursor, uint32_t *bitOffset, uint32_t n) {
  if (n == 0)
    return 0;
  const uint32_t value = Peek32(*cursor, *bitOffset) >> (32 - n);
  Advance(cursor, bitOffset, n);
  return value;
}

// Index of the first entry whose code prefixes the 32 bits of word, its length in *length.
uint32_t SearchCodeList(uint32_t word, const VlcCodeEntry *list, uint32_t *length) {
  for (uint32_t i = 0; list[i].length != 0; ++i) {
    if ((word >> (32 - list[i].length)) == static_cast<uint32_t>(list[i].code)) {
      *length = list[i].length;
      return i;
    }
  }
  return 0xFFFF;
}

uint32_t LookupVlcCode(const uint8_t **cursor, uint32_t *bitOffset, const VlcCodeEntry *list) {
  uint32_t length = 0;
  const uint32_t index = SearchCodeList(Peek32(*cursor, *bitOffset), list, &length);
  if (index != 0xFFFF)
    Advance(cursor, bitOffset, length);
  return index;
}

namespace {

// The block decoder's read position, kept in locals (its byte stores could alias the caller's):
// the top `count` bits of `cache` are the next bits, `next` the first byte not wholly in it. A
// refill loads the eight bytes at `next` without a branch; bits already in the cache come again
// in the same places, so or-ing them in changes nothing. It reads up to 15 bytes past the
// position.
struct BitCursor {
  const uint8_t *next;
  uint64_t cache;
  uint32_t count;

  static BitCursor At(const uint8_t *p, uint32_t offset) {
    BitCursor bits{p, 0, 0};
    bits.Refill();
    bits.Skip(offset);
    return bits;
  }
  // Leaves at least 56 bits in the cache.
  void Refill() {
    uint64_t word;
    memcpy(&word, next, sizeof(word));
    cache |= __builtin_bswap64(word) >> count;
    next += (63 - count) >> 3;
    count |= 56;
  }
  uint32_t Peek() const { return static_cast<uint32_t>(cache >> 32); }
  void Skip(uint32_t n) {
    cache <<= n;
    count -= n;
  }
  // Bits read since base.
  uint32_t Position(const uint8_t *base) const {
    return static_cast<uint32_t>(next - base) * 8 - count;
  }
};

// The value of the next code; `values`, when given, maps a code's index in the list to the value
// the table's entries hold.
inline __attribute__((always_inline)) uint32_t
LookupVlcTable(BitCursor *bits, const VlcDecodeTable &table, const uint8_t *values = nullptr) {
  const uint32_t word = bits->Peek();
  uint32_t entry = table.direct[word >> (32 - kVlcDirectBits)];
  if (entry == 0) {
    const uint32_t zeros = word ? static_cast<uint32_t>(__builtin_clz(word)) : 32;
    if (zeros <= 16)
      entry = table.byZeros[zeros][(word << zeros << 1) >> (32 - kVlcSuffixBits)];
    if (entry == 0) {
      uint32_t length = 0;
      const uint32_t index = SearchCodeList(word, table.list, &length);
      if (index == 0xFFFF)
        return index;
      bits->Skip(length);
      return values ? values[index] : index;
    }
  }
  bits->Skip(entry & 31);
  return entry >> 5;
}

// The tables, looked up once: the accessors live in another file and would cost a call each.
struct DecodeTables {
  // The coeff_token tables hold (TotalCoeff << 2) | TrailingOnes, not the code's index, so that
  // the counts come with the code; a block's table is found by the sum of its neighbours'
  // counts (NeighbourSum).
  VlcDecodeTable coeffToken[5];
  const VlcDecodeTable *coeffTokenBySum[129];
  uint8_t tokenCounts[64]; // by index in the code list
  const VlcDecodeTable *totalZeros[15];
  const VlcDecodeTable *chromaDcZeros[3];
  const VlcDecodeTable *runBefore[7];
  // run_before codes of up to 3 bits (all but runs above 6) by those bits: (run << 4) | length.
  uint8_t shortRunBefore[7][8];
  const NeighbourBlockTables *neighbours;
};

// nC of a block by the sum of its neighbours' counts: a count of 64 stands for a neighbour that
// is not available. Counts are at most 16, so a sum of two available ones stays at most 32; one
// count of 64 leaves the other in the low five bits, two leave 0.
int CountOfSum(int sum) { return sum <= 34 ? (sum + 1) >> 1 : sum & 31; }

// The coeff_token table of nC 0..16.
int NcClass(int nC) {
  static const uint8_t kClass[17] = {0, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3};
  return kClass[nC];
}

DecodeTables LoadDecodeTables() {
  DecodeTables t;
  for (int i = 0; i < 64; ++i)
    t.tokenCounts[i] =
        static_cast<uint8_t>((CoeffTokenTotalCoeff(i) << 2) | CoeffTokenTrailingOnes(i));
  for (int i = 0; i < 5; ++i) {
    t.coeffToken[i] = CoeffTokenTable(i);
    auto toCounts = [&](uint16_t &entry) {
      if (entry != 0)
        entry = static_cast<uint16_t>((t.tokenCounts[entry >> 5] << 5) | (entry & 31));
    };
    for (uint16_t &entry : t.coeffToken[i].direct)
      toCounts(entry);
    for (auto &row : t.coeffToken[i].byZeros)
      for (uint16_t &entry : row)
        toCounts(entry);
  }
  // Sums that no two counts give (33..63, 81..127) take any table.
  for (int sum = 0; sum <= 128; ++sum) {
    const int nC = CountOfSum(sum);
    t.coeffTokenBySum[sum] = &t.coeffToken[NcClass(nC < 16 ? nC : 16)];
  }
  for (int i = 0; i < 15; ++i)
    t.totalZeros[i] = &TotalZerosTable(i + 1, false);
  for (int i = 0; i < 3; ++i)
    t.chromaDcZeros[i] = &TotalZerosTable(i + 1, true);
  for (int i = 0; i < 7; ++i)
    t.runBefore[i] = &RunBeforeTable(i + 1);
  memset(t.shortRunBefore, 0, sizeof(t.shortRunBefore));
  for (int i = 0; i < 7; ++i) {
    const VlcCodeEntry *list = RunBeforeList(i + 1);
    for (uint32_t run = 0; list[run].length != 0; ++run) {
      const uint32_t length = list[run].length;
      if (length > 3)
        continue;
      const uint32_t first = static_cast<uint32_t>(list[run].code) << (3 - length);
      for (uint32_t k = 0; k < (1u << (3 - length)); ++k)
        t.shortRunBefore[i][first + k] = static_cast<uint8_t>((run << 4) | length);
    }
  }
  t.neighbours = &GetNeighbourBlockTables();
  return t;
}

const DecodeTables kDecodeTables = LoadDecodeTables();

} // namespace

namespace {

// Where the counts of a block's neighbours left and above come from, by the neighbour's
// selector: the macroblock left (0), the one above (1) or the current one so far
// (kSelectCurrent). A macroblock not available gives counts of 64.
struct CountSources {
  const uint8_t *bySelector[kSelectCurrent + 1];
};

struct UnavailableCounts {
  uint8_t counts[kCountSlots];
  UnavailableCounts() { memset(counts, 64, sizeof(counts)); }
};
const UnavailableCounts kUnavailableCounts;

CountSources SourcesOf(const MacroblockRecord *left, const MacroblockRecord *above,
                       const uint8_t *counts) {
  const uint8_t *none = kUnavailableCounts.counts;
  return {{left ? left->totalCoeff : none, above ? above->totalCoeff : none, none, none, counts}};
}

// The sum of the counts left of and above a block, whose nC (9.2.1) is CountOfSum of it. No
// branch: which neighbours exist changes from block to block.
int NeighbourSum(const CountSources &sources, int block) {
  const NeighbourBlockTables &tables = *kDecodeTables.neighbours;
  const NeighbourBlock a = tables.left[block];
  const NeighbourBlock b = tables.above[block];
  return sources.bySelector[a.selector][a.block] + sources.bySelector[b.selector][b.block];
}

const MacroblockRecord *AvailableOrNull(const MacroblockRecord *record,
                                        const MacroblockRecord *other) {
  return IsAvailableNeighbour(record, other) ? other : nullptr;
}

} // namespace

int PredictTotalCoeff(MacroblockRecord *record, int block, const uint8_t *counts) {
  return CountOfSum(NeighbourSum(SourcesOf(AvailableOrNull(record, record->neighbourA),
                                           AvailableOrNull(record, record->neighbourB), counts),
                                 block));
}

namespace {

const uint8_t kChromaDcOrder[16] = {0, 1, 2, 3};

// One block after the argument check; the output entries are those of the packed format.
inline __attribute__((always_inline)) int DecodeBlock(BitCursor *bits, uint8_t *totalCoeffOut,
                                                      uint8_t **output,
                                                      const VlcDecodeTable &coeffTokens,
                                                      int maxNumCoeff) {
  bits->Refill(); // coeff_token and the trailing ones' signs: at most 19 bits
  const uint32_t token = LookupVlcTable(bits, coeffTokens, kDecodeTables.tokenCounts);
  if (token == 0xFFFF)
    return -2;
  const int trailingOnes = static_cast<int>(token & 3);
  const int totalCoeff = static_cast<int>(token >> 2);
  *totalCoeffOut = static_cast<uint8_t>(totalCoeff);
  if (totalCoeff == 0)
    return 0;
  if (totalCoeff > maxNumCoeff)
    return -2;
  // The three sign bits are taken whatever trailingOnes is: the level loop overwrites the extra
  // ones. The loop has no branch on the data but the rare long prefixes.
  int32_t levels[16];
  const uint32_t signs = bits->Peek();
  for (int i = 0; i < 3; ++i)
    levels[i] = 1 - 2 * static_cast<int32_t>((signs >> (31 - i)) & 1);
  bits->Skip(static_cast<uint32_t>(trailingOnes));
  uint32_t suffixLength = totalCoeff > 10 && trailingOnes < 3 ? 1 : 0;
  int32_t firstLevelBonus = trailingOnes < 3 ? 2 : 0;
  for (int i = trailingOnes; i < totalCoeff; ++i) {
    // level_prefix (its leading zeros) and level_suffix from one look at the next 32 bits: the
    // two never take more than 28, so one refill serves two levels.
    if (((i - trailingOnes) & 1) == 0)
      bits->Refill();
    const uint32_t word = bits->Peek();
    if (word < (1u << 16))
      return -2;
    const uint32_t prefix = static_cast<uint32_t>(__builtin_clz(word));
    uint32_t suffixSize = suffixLength;
    int32_t levelCode = static_cast<int32_t>(prefix << suffixLength) + firstLevelBonus;
    firstLevelBonus = 0;
    if (__builtin_expect(prefix >= 14, 0)) {
      if (prefix == 14 && suffixLength == 0)
        suffixSize = 4;
      if (prefix == 15) {
        suffixSize = 12;
        if (suffixLength == 0)
          levelCode += 15;
      }
    }
    // The top suffixSize bits after the prefix, 0 for no suffix.
    levelCode +=
        static_cast<int32_t>((static_cast<uint64_t>(word << (prefix + 1)) << suffixSize) >> 32);
    bits->Skip(prefix + 1 + suffixSize);
    const int32_t magnitude = (levelCode + 2) >> 1;
    const int32_t negative = -(levelCode & 1);
    levels[i] = (magnitude ^ negative) - negative;
    suffixLength += suffixLength == 0;
    suffixLength += (magnitude > (3 << (suffixLength - 1))) & (suffixLength < 6);
  }
  int zerosLeft = 0;
  if (totalCoeff < maxNumCoeff) {
    if (bits->count < 9)
      bits->Refill();
    const uint32_t zeros =
        LookupVlcTable(bits, maxNumCoeff == 4 ? *kDecodeTables.chromaDcZeros[totalCoeff - 1]
                                              : *kDecodeTables.totalZeros[totalCoeff - 1]);
    if (zeros == 0xFFFF)
      return -2;
    zerosLeft = static_cast<int>(zeros);
  }
  int position = totalCoeff + zerosLeft - 1 + (maxNumCoeff == 15 ? 1 : 0);
  if (position > 15)
    return -2;
  // Each coefficient is written as soon as its run_before is known; the lowest-frequency one
  // takes the zeros left.
  const uint8_t *order = maxNumCoeff == 4 ? kChromaDcOrder : kZigZag4x4;
  // The last entry's flag is set after the loop, and the wide flag by arithmetic: branches on
  // them would go either way from block to block.
  uint8_t *out = *output;
  uint8_t *last = out;
  for (int i = 0; i < totalCoeff; ++i) {
    if (position < 0)
      return -2;
    const int32_t level = levels[i];
    const uint32_t wide = static_cast<uint32_t>(level + 128) >> 8 != 0;
    last = out;
    out[0] = static_cast<uint8_t>(order[position] | (wide * kPackedWideLevel));
    out[1] = static_cast<uint8_t>(level & 0xFF);
    out[2] = static_cast<uint8_t>((level >> 8) & 0xFF);
    out += 2 + wide;
    int run = 0;
    if (zerosLeft > 0 && i < totalCoeff - 1) {
      if (bits->count < 11)
        bits->Refill();
      const int table = zerosLeft < 7 ? zerosLeft - 1 : 6;
      const uint32_t entry = kDecodeTables.shortRunBefore[table][bits->Peek() >> 29];
      if (__builtin_expect(entry != 0, 1)) {
        bits->Skip(entry & 15);
        run = static_cast<int>(entry >> 4);
      } else {
        const uint32_t r = LookupVlcTable(bits, *kDecodeTables.runBefore[table]);
        if (r == 0xFFFF)
          return -2;
        run = static_cast<int>(r);
      }
      zerosLeft -= run;
    }
    position -= run + 1;
  }
  *last |= kPackedLastEntry;
  *output = out;
  return 0;
}

} // namespace

int DecodeCavlcBlock(const uint8_t **cursor, uint32_t *bitOffset, uint8_t *totalCoeffOut,
                     uint8_t **output, int selector, int maxNumCoeff) {
  if (!cursor || !*cursor || !bitOffset || !totalCoeffOut || !output || !*output ||
      *bitOffset > 7 || selector < 0 || selector > 4 ||
      (selector < 4 && maxNumCoeff != 15 && maxNumCoeff != 16))
    return -5;
  BitCursor bits = BitCursor::At(*cursor, *bitOffset);
  const int result =
      DecodeBlock(&bits, totalCoeffOut, output, kDecodeTables.coeffToken[selector], maxNumCoeff);
  const uint32_t position = bits.Position(*cursor);
  *cursor += position >> 3;
  *bitOffset = position & 7;
  return result;
}

int ParseResidual(RbspReader *reader, ParsedMacroblock *parsed, MacroblockRecord *record,
                  int32_t typeCode, uint32_t codedBlockPattern) {
  const uint32_t before = static_cast<uint32_t>(reader->cursor - reader->start);
  const uint32_t remaining = reader->length > before ? reader->length - before : 0;
  const uint32_t copied = remaining < kResidualCopyBytes ? remaining : kResidualCopyBytes;
  // The residual may take kResidualCopyBytes; one block started within them reads at most
  // kBlockReadBytes more. Far from the unit's end the reads stay inside it; near it they go to a
  // copy padded with one bits.
  uint8_t local[kResidualCopyBytes + kBlockReadBytes];
  const uint8_t *base = reader->cursor;
  if (remaining < kResidualCopyBytes + kBlockReadBytes) {
    memcpy(local, reader->cursor, copied);
    memset(local + copied, 0xFF, sizeof(local) - copied);
    base = local;
  }
  BitCursor bits = BitCursor::At(base, reader->bitOffset);
  uint8_t *out = parsed->coefficients;
  uint8_t *counts = parsed->totalCoeff;
  int failed = 0;

  auto finish = [&](int result) {
    const uint32_t consumed = bits.Position(base) >> 3;
    reader->cursor += consumed < copied ? consumed : copied;
    return result || consumed > copied ? 1 : 0;
  };
  const CountSources sources = SourcesOf(AvailableOrNull(record, record->neighbourA),
                                         AvailableOrNull(record, record->neighbourB), counts);
  // Inlined where it is used, so that the read position stays in registers across the blocks.
  // nCBlock < 0: a chroma DC block.
  auto block = [&](int slot, int nCBlock, int maxNumCoeff) __attribute__((always_inline)) {
    if (failed)
      return;
    const VlcDecodeTable &coeffTokens =
        nCBlock < 0 ? kDecodeTables.coeffToken[4]
                    : *kDecodeTables.coeffTokenBySum[NeighbourSum(sources, nCBlock)];
    BitCursor at = bits; // a local copy stays in registers
    if (DecodeBlock(&at, &counts[slot], &out, coeffTokens, maxNumCoeff) != 0 ||
        (at.Position(base) >> 3) > copied)
      failed = 1;
    bits = at;
  };

  const bool intra16x16 = typeCode >= kMbI16x16First && typeCode < kMbIPcm;
  if (intra16x16)
    block(kCountLumaDc, 0, 16);
  for (int q = 0; q < 4; ++q)
    if (codedBlockPattern & (1u << q))
      for (int n = 4 * q; n < 4 * q + 4; ++n)
        block(n, n, intra16x16 ? 15 : 16);
  const uint32_t chroma = (codedBlockPattern >> 4) & 3;
  if (chroma) {
    block(kCountCbDc, -1, 4);
    block(kCountCrDc, -1, 4);
  }
  if (chroma & 2)
    for (int n = 16; n < 24; ++n)
      block(n, n, 15);
  reader->bitOffset = bits.Position(base) & 7;
  return finish(failed);
}

void UnpackCoefficients16(const uint8_t **packed, int16_t out[16]) {
  memset(out, 0, 16 * sizeof(int16_t));
  const uint8_t *p = *packed;
  // The wide reading is written for every entry (the compiler may still branch on the width), so
  // it may read a byte past the list, still inside the coefficient area, which holds at most 384
  // entries in its 1296 bytes.
  for (;;) {
    const uint8_t flags = p[0];
    const uint32_t wide = (flags & kPackedWideLevel) != 0;
    const int16_t narrowLevel = static_cast<int8_t>(p[1]);
    const int16_t wideLevel = static_cast<int16_t>(p[1] | (p[2] << 8));
    out[flags & 15] = wide ? wideLevel : narrowLevel;
    p += 2 + wide;
    if (flags & kPackedLastEntry)
      break;
  }
  *packed = p;
}

void UnpackCoefficients4(const uint8_t **packed, int16_t out[4]) {
  int16_t all[16];
  UnpackCoefficients16(packed, all);
  memcpy(out, all, 4 * sizeof(int16_t));
}
