// Sequence and picture parameter sets (ITU-T H.264 7.3.2.1, 7.3.2.2, Annex E) as the decoder
// keeps them, with their parsers. Decoder thread only.
#ifndef VIDEO_H264_DECODER_PARAMETER_SETS_H_
#define VIDEO_H264_DECODER_PARAMETER_SETS_H_

#include <cstdint>

#include "video/h264/decoder/rbsp_reader.h"

struct HrdParameters {
  uint32_t cpbCnt;
  uint32_t bitRateScale;
  uint32_t cpbSizeScale;
  uint32_t bitRate[32];
  uint32_t cpbSize[32];
  uint32_t cbrFlag[32];
  uint32_t initialCpbRemovalDelayLength;
  uint32_t cpbRemovalDelayLength;
  uint32_t dpbOutputDelayLength;
  uint32_t timeOffsetLength;
};

struct VuiParameters {
  uint32_t aspectRatioInfoPresent;
  uint32_t aspectRatioIdc;
  uint32_t sarWidth;
  uint32_t sarHeight;
  uint32_t overscanInfoPresent;
  uint32_t overscanAppropriate;
  uint32_t videoSignalTypePresent;
  uint32_t videoFormat;
  uint32_t videoFullRange;
  uint32_t colourDescriptionPresent;
  uint32_t colourPrimaries;
  uint32_t transferCharacteristics;
  uint32_t matrixCoefficients;
  uint32_t chromaLocInfoPresent;
  uint32_t chromaSampleLocTypeTopField;
  uint32_t chromaSampleLocTypeBottomField;
  uint32_t timingInfoPresent;
  uint32_t numUnitsInTick;
  uint32_t timeScale;
  uint32_t fixedFrameRate;
  uint32_t nalHrdPresent;
  HrdParameters nalHrd;
  uint32_t vclHrdPresent;
  HrdParameters vclHrd;
  uint32_t lowDelayHrd;
  uint32_t picStructPresent;
  uint32_t bitstreamRestriction;
  uint32_t motionVectorsOverPicBoundaries;
  uint32_t maxBytesPerPicDenom;
  uint32_t maxBitsPerMbDenom;
  uint32_t log2MaxMvLengthHorizontal;
  uint32_t log2MaxMvLengthVertical;
  uint32_t maxNumReorderFrames;
  uint32_t maxDecFrameBuffering;
};

struct SequenceParameterSet {
  uint32_t profileIdc;
  uint32_t levelIdc;
  uint32_t spsId;
  uint32_t maxFrameNum;
  uint32_t pocType;
  uint32_t maxPocLsb;
  uint32_t deltaPicOrderAlwaysZero;
  int32_t offsetForNonRefPic;
  int32_t offsetForTopToBottomField;
  uint32_t numRefFramesInPocCycle;
  int32_t *offsetForRefFrame;
  uint32_t numRefFrames;
  uint32_t gapsInFrameNumAllowed;
  uint32_t widthMbs;
  uint32_t heightMbs;
  uint32_t frameCropping;
  uint32_t cropLeft;
  uint32_t cropRight;
  uint32_t cropTop;
  uint32_t cropBottom;
  uint32_t vuiPresent;
  VuiParameters *vui;
  uint32_t dpbSize;
  uint32_t interLayerDeblockingControl;
};

struct PictureParameterSet {
  uint32_t ppsId;
  uint32_t spsId;
  uint32_t picOrderPresent;
  uint32_t numSliceGroups;
  uint32_t sliceGroupMapType;
  uint32_t *runLength;
  uint32_t *topLeft;
  uint32_t *bottomRight;
  uint32_t sliceGroupChangeDirection;
  uint32_t sliceGroupChangeRate;
  uint32_t picSizeInMapUnits;
  uint32_t *sliceGroupId;
  uint32_t numRefIdxActive;
  uint32_t picInitQp;
  int32_t chromaQpIndexOffset;
  uint32_t deblockingFilterControlPresent;
  uint32_t constrainedIntraPred;
  uint32_t redundantPicCntPresent;
};

// What a parameter set may ask of the decoder's memory: the largest frame and the largest sum of
// frames held for reference and reordering, both in macroblocks.
struct DecoderLimits {
  uint32_t maxFrameMbs;
  uint32_t maxDpbMbs;
};

// Level 5.1 (ITU-T H.264 Table A-1): MaxFS and MaxDpbMbs.
constexpr DecoderLimits kDefaultDecoderLimits = {36864, 184320};

// 0, 1 (refused or truncated) or 0xFFFF (out of memory). The record is cleared first; on any
// result its arrays are owned by the caller (FreeSeqParamSetArrays).
uint32_t DecodeSeqParamSet(RbspReader *reader, SequenceParameterSet *sps,
                           const DecoderLimits *limits);
uint32_t DecodePicParamSet(RbspReader *reader, PictureParameterSet *pps);
uint32_t DecodeVuiParameters(RbspReader *reader, VuiParameters *vui);
uint32_t DecodeHrdParameters(RbspReader *reader, HrdParameters *hrd);
void FreeSeqParamSetArrays(SequenceParameterSet *sps);
void FreePicParamSetArrays(PictureParameterSet *pps);
// 0 when the fields that matter for decoding are equal, 1 otherwise.
uint32_t SameSeqParamSet(const SequenceParameterSet *a, const SequenceParameterSet *b);
// DPB frames that level_idc allows for the picture size; 0x7FFFFFFF for unknown levels or a
// picture beyond the level's frame size.
uint32_t DpbSizeForLevel(uint32_t picSizeInMbs, uint32_t levelIdc);
uint32_t CheckSliceGroupParams(const PictureParameterSet *pps, const SequenceParameterSet *sps);

#endif // VIDEO_H264_DECODER_PARAMETER_SETS_H_
