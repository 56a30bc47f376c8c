// Slice header of nal_unit_type 1, 5 and 20 (ITU-T H.264 7.3.3, G.7.3.3.4) with its reference
// list modification and reference picture marking, and peeks at single fields. Decoder thread.
#ifndef VIDEO_H264_DECODER_SLICE_HEADER_H_
#define VIDEO_H264_DECODER_SLICE_HEADER_H_

#include <cstdint>

#include "video/h264/decoder/nal_unit.h"
#include "video/h264/decoder/parameter_sets.h"
#include "video/h264/decoder/rbsp_reader.h"

struct ListModificationEntry {
  uint32_t modificationOp;
  uint32_t absDiffPicNum;
  uint32_t longTermPicNum;
};

struct RefListModification {
  uint32_t modificationFlag;
  ListModificationEntry entries[17];
};

struct MarkingOperation {
  uint32_t mmcoOp;
  uint32_t diffPicNums;
  uint32_t longTermPicNum;
  uint32_t longTermFrameIdx;
  uint32_t maxLongTermFrameIdx;
};

struct DecRefPicMarking {
  uint32_t noOutputOfPriorPics;
  uint32_t longTermReference;
  uint32_t adaptiveMarking;
  MarkingOperation operations[35];
};

struct SliceHeader {
  uint32_t firstMbInSlice;
  uint32_t sliceType;
  uint32_t ppsId;
  uint32_t frameNum;
  uint32_t idrPicId;
  uint32_t pocLsb;
  int32_t deltaPocBottom;
  int32_t deltaPoc0;
  int32_t deltaPoc1;
  uint32_t redundantPicCnt;
  uint32_t numRefIdxOverride;
  uint32_t numRefIdxActive;
  int32_t sliceQpDelta;
  uint32_t disableDeblockingFilterIdc;
  int32_t alphaOffset;
  int32_t betaOffset;
  uint32_t sliceGroupChangeCycle;
  RefListModification listModification;
  DecRefPicMarking marking;
  uint32_t interLayerPrediction;
  uint32_t adaptiveBaseMode;
};

inline bool IsPSlice(uint32_t sliceType) { return sliceType == 0 || sliceType == 5; }
inline bool IsISlice(uint32_t sliceType) { return sliceType == 2 || sliceType == 7; }

// 0 or 1. Sets the NAL header's idrPicFlag from idr_flag for type 20 units.
uint32_t DecodeSliceHeader(RbspReader *reader, SliceHeader *header, const SequenceParameterSet *sps,
                           const PictureParameterSet *pps, NalUnitHeader *nal);
uint32_t DecodeRefPicListModification(RbspReader *reader, RefListModification *list,
                                      uint32_t numRefIdxActive, uint32_t maxFrameNum);
uint32_t DecodeDecRefPicMarking(RbspReader *reader, DecRefPicMarking *marking, int32_t idrPicFlag,
                                uint32_t numRefFrames);

// Header fields that tell one picture from the next (7.4.1.2.4).
struct BoundaryFields {
  uint32_t frameNum;
  uint32_t idrPicId;
  uint32_t pocLsb;
  int32_t deltaPocBottom;
  int32_t deltaPoc0;
  int32_t deltaPoc1;
};

// Peeks work on a copy of the reader (positioned after the NAL header byte); 0 or 1.
uint32_t PeekPpsId(const RbspReader *reader, const NalUnitHeader *nal, uint32_t *ppsId);
uint32_t PeekBoundaryFields(const RbspReader *reader, const NalUnitHeader *nal,
                            const SequenceParameterSet *sps, const PictureParameterSet *pps,
                            BoundaryFields *fields);
// IDR slices only: reads through the POC and redundant_pic_cnt fields, then one bit.
uint32_t PeekNoOutputOfPriorPics(const RbspReader *reader, const NalUnitHeader *nal,
                                 const SequenceParameterSet *sps, const PictureParameterSet *pps,
                                 uint32_t *flag);

#endif // VIDEO_H264_DECODER_SLICE_HEADER_H_
