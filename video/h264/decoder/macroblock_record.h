// Per-macroblock records of the picture being decoded, the scratch record of one parsed
// macroblock, the picture view and the neighbour helpers. Decoder thread only.
#ifndef VIDEO_H264_DECODER_MACROBLOCK_RECORD_H_
#define VIDEO_H264_DECODER_MACROBLOCK_RECORD_H_

#include <cstdint>

// Type codes: -2 base mode, 0 P_Skip, 1..5 P types, 6 I_NxN, 7..30 I_16x16, 31 I_PCM.
constexpr int32_t kMbBaseMode = -2;
constexpr int32_t kMbPSkip = 0;
constexpr int32_t kMbP16x16 = 1;
constexpr int32_t kMbP16x8 = 2;
constexpr int32_t kMbP8x16 = 3;
constexpr int32_t kMbP8x8 = 4;
constexpr int32_t kMbP8x8Ref0 = 5;
constexpr int32_t kMbINxN = 6;
constexpr int32_t kMbI16x16First = 7;
constexpr int32_t kMbIPcm = 31;

// TotalCoeff slots: 0..15 luma (decoding order), 16..19 Cb AC, 20..23 Cr AC, 24 I16 DC, 25/26
// chroma DC.
constexpr int kCountLumaDc = 24;
constexpr int kCountCbDc = 25;
constexpr int kCountCrDc = 26;
constexpr int kCountSlots = 27;

inline bool IsIntraMb(int32_t code) { return code > kMbP8x8Ref0; }
inline bool IsInterClass(int32_t code) { return code <= kMbP8x8Ref0; }
inline uint32_t Intra16x16PredMode(int32_t code) { return static_cast<uint32_t>(code + 1) & 3; }

struct MacroblockRecord {
  int32_t mbTypeCode;
  uint32_t sliceId;
  int32_t disableDeblockingFilterIdc;
  int32_t filterOffsetA;
  int32_t filterOffsetB;
  int32_t qp;
  int32_t chromaQpIndexOffset;
  uint8_t totalCoeff[kCountSlots];
  uint8_t intra4x4PredMode[16];
  int32_t refIdx[4];
  const uint8_t *refPicture[4];
  uint32_t mv[16]; // x in the low, y in the high signed 16 bits, quarter samples
  uint32_t decodeCount;
  MacroblockRecord *neighbourA;
  MacroblockRecord *neighbourB;
  MacroblockRecord *neighbourC;
  MacroblockRecord *neighbourD;
};

struct MotionVectorDelta {
  int16_t x;
  int16_t y;
};

struct ParsedMacroblock {
  int32_t mbTypeCode;
  uint32_t codedBlockPattern;
  int32_t mbQpDelta;
  // mb_pred group: cleared as one when a skip run starts.
  int32_t prevIntra4x4PredModeFlag[16];
  int32_t remIntra4x4PredMode[16];
  int32_t intraChromaPredMode;
  int32_t refIdx[4];
  MotionVectorDelta mvd[4];
  // sub_mb_pred group
  int32_t subMbType[4];
  int32_t subRefIdx[4];
  MotionVectorDelta subMvd[4][4];
  uint8_t coefficients[1296];
  uint8_t totalCoeff[kCountSlots];
  int32_t pcmSamples[384];
};

struct CurrentPicture {
  uint8_t *buffer;
  uint32_t widthMbs;
  uint32_t heightMbs;
  // The macroblock PointAtMb points at: its samples, column and row.
  uint8_t *luma;
  uint8_t *cb;
  uint8_t *cr;
  uint32_t mbColumn;
  uint32_t mbRow;
};

inline uint32_t PackMv(int32_t x, int32_t y) {
  return (static_cast<uint32_t>(static_cast<uint16_t>(x))) |
         (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
}
inline int32_t MvX(uint32_t mv) { return static_cast<int16_t>(mv & 0xFFFF); }
inline int32_t MvY(uint32_t mv) { return static_cast<int16_t>(mv >> 16); }

// Position of luma block n (decoding order) in 4x4 units, and back.
inline int BlockX(int n) { return (n & 1) | ((n >> 1) & 2); }
inline int BlockY(int n) { return ((n >> 1) & 1) | ((n >> 2) & 2); }
inline int BlockAt(int x, int y) {
  return (x & 1) | ((y & 1) << 1) | ((x & 2) << 1) | ((y & 2) << 2);
}

// Inline, so that the caller reads the fields back from registers: a wide load of the fields
// just stored would wait for the stores. Its one division serves the macroblock's prediction.
inline void PointAtMb(CurrentPicture *picture, uint32_t mbAddr) {
  const uint32_t w = picture->widthMbs;
  const uint32_t column = mbAddr % w;
  const uint32_t rowStart = mbAddr - column;
  const uint32_t picSize = w * picture->heightMbs;
  picture->mbColumn = column;
  picture->mbRow = mbAddr / w;
  picture->luma = picture->buffer + 256 * rowStart + 16 * column;
  picture->cb = picture->buffer + 256 * picSize + 64 * rowStart + 8 * column;
  picture->cr = picture->cb + 64 * picSize;
}
void LinkMbNeighbours(MacroblockRecord *records, uint32_t widthMbs, uint32_t picSizeInMbs);
// 0 A (left), 1 B (above), 2 C (above right), 3 D (above left), 4 the record itself.
MacroblockRecord *GetNeighbourMb(MacroblockRecord *record, uint32_t selector);
// The smallest address after mbAddr in the same slice group, or 0 when there is none.
uint32_t NextMbInSliceGroup(const uint32_t *map, uint32_t picSizeInMbs, uint32_t mbAddr);

inline bool IsAvailableNeighbour(const MacroblockRecord *current, const MacroblockRecord *other) {
  return other != nullptr && other->sliceId == current->sliceId;
}

// A neighbouring 4x4 block: the macroblock selector (as GetNeighbourMb, 255 none) and the block
// index inside it. Luma blocks 0..15, chroma blocks 16..19 (Cb) and 20..23 (Cr).
struct NeighbourBlock {
  uint8_t selector;
  uint8_t block;
};
constexpr uint8_t kSelectCurrent = 4;
constexpr uint8_t kNotAvailable = 255;

struct NeighbourBlockTables {
  NeighbourBlock left[24];
  NeighbourBlock above[24];
  NeighbourBlock aboveRight[24];
  NeighbourBlock aboveLeft[24];
};
const NeighbourBlockTables &GetNeighbourBlockTables();

#endif // VIDEO_H264_DECODER_MACROBLOCK_RECORD_H_
