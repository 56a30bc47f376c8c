// Code tables of CAVLC residual coding (ITU-T H.264 Tables 9-5, 9-7 to 9-10) as code lists:
// the index of an entry in its list is the decoded value. Constant data.
#ifndef VIDEO_H264_DECODER_CAVLC_TABLES_H_
#define VIDEO_H264_DECODER_CAVLC_TABLES_H_

#include <cstdint>

struct VlcCodeEntry {
  uint8_t length; // 0 ends the list
  int32_t code;
};

// A code list's decoding table. A code of up to kVlcDirectBits bits is found by one lookup of the
// next kVlcDirectBits bits; a longer one by its count of leading zeros and the (up to)
// kVlcSuffixBits bits after its first one bit; a code that fits neither by a search of the list.
constexpr uint32_t kVlcDirectBits = 8;
constexpr uint32_t kVlcSuffixBits = 4;
struct VlcDecodeTable {
  uint16_t direct[1u << kVlcDirectBits]; // (index << 5) | length, 0 for a longer code
  uint16_t byZeros[17][1u << kVlcSuffixBits];
  const VlcCodeEntry *list;
};
const VlcDecodeTable &CoeffTokenTable(int selector);
const VlcDecodeTable &TotalZerosTable(int totalCoeff, bool chromaDc);
const VlcDecodeTable &RunBeforeTable(int zerosLeft);

// coeff_token lists for nC classes 0..3 and chroma DC (4); entries ordered by TotalCoeff, then
// TrailingOnes 0..min(3, TotalCoeff).
const VlcCodeEntry *CoeffTokenList(int selector);
uint8_t CoeffTokenTrailingOnes(int index);
uint8_t CoeffTokenTotalCoeff(int index);
const VlcCodeEntry *LevelPrefixList();
// totalCoeff 1..15 (4x4 blocks) or 1..3 (chroma DC).
const VlcCodeEntry *TotalZerosList(int totalCoeff, bool chromaDc);
// zerosLeft 1..6, 7 for more than 6.
const VlcCodeEntry *RunBeforeList(int zerosLeft);

#endif // VIDEO_H264_DECODER_CAVLC_TABLES_H_
