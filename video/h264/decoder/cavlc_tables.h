// Code tables of CAVLC residual coding (ITU-T H.264 Tables 9-5, 9-7 to 9-10) as code lists:
// the index of an entry in its list is the decoded value. Constant data.
#ifndef VIDEO_H264_DECODER_CAVLC_TABLES_H_
#define VIDEO_H264_DECODER_CAVLC_TABLES_H_

#include <cstdint>

struct VlcCodeEntry {
  uint8_t length; // 0 ends the list
  int32_t code;
};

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
