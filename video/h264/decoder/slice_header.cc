#include "video/h264/decoder/slice_header.h"

#include <cstring>

namespace {

constexpr uint32_t kRefused = 1;

uint32_t Log2(uint32_t powerOfTwo) { return static_cast<uint32_t>(__builtin_ctz(powerOfTwo)); }

uint32_t ReadU(RbspReader *reader, uint32_t n, uint32_t *value) {
  *value = ReadBits(reader, n);
  return *value == 0xFFFFFFFFu ? 1 : 0;
}

uint32_t CeilLog2(uint32_t n) {
  uint32_t bits = 0;
  while (bits < 32 && (1u << bits) < n)
    ++bits;
  return bits;
}

uint32_t SkipSvcExtension(RbspReader *reader, uint32_t *interLayerPrediction) {
  const uint32_t first = ReadBits(reader, 8);
  const uint32_t noInterLayerPred = ReadBits(reader, 1);
  if (first > 0xFF || noInterLayerPred > 1 || SkipBits(reader, 3 + 4 + 3 + 1 + 1 + 1 + 2))
    return kRefused;
  if (interLayerPrediction)
    *interLayerPrediction = noInterLayerPred ? 0 : 1;
  return 0;
}

// first_mb_in_slice, slice_type and pic_parameter_set_id, after the SVC extension of type 20.
uint32_t ReadSliceStart(RbspReader *reader, const NalUnitHeader *nal, uint32_t *firstMb,
                        uint32_t *sliceType, uint32_t *ppsId) {
  if (nal->nalUnitType == 20 && SkipSvcExtension(reader, nullptr))
    return kRefused;
  return ReadUe(reader, firstMb) || ReadUe(reader, sliceType) || ReadUe(reader, ppsId);
}

// frame_num through the POC fields, shared by the parser and the peeks.
uint32_t ReadPictureFields(RbspReader *r, int32_t idr, const SequenceParameterSet *sps,
                           const PictureParameterSet *pps, BoundaryFields *f) {
  if (ReadU(r, Log2(sps->maxFrameNum), &f->frameNum))
    return kRefused;
  if (idr && (ReadUe(r, &f->idrPicId) || f->idrPicId > 65535))
    return kRefused;
  if (sps->pocType == 0) {
    if (ReadU(r, Log2(sps->maxPocLsb), &f->pocLsb))
      return kRefused;
    if (pps->picOrderPresent && ReadSe(r, &f->deltaPocBottom))
      return kRefused;
  } else if (sps->pocType == 1 && !sps->deltaPicOrderAlwaysZero) {
    if (ReadSe(r, &f->deltaPoc0))
      return kRefused;
    if (pps->picOrderPresent && ReadSe(r, &f->deltaPoc1))
      return kRefused;
  }
  return 0;
}

} // namespace

uint32_t DecodeRefPicListModification(RbspReader *r, RefListModification *list,
                                      uint32_t numRefIdxActive, uint32_t maxFrameNum) {
  memset(list, 0, sizeof(*list));
  uint32_t flag = ReadBits(r, 1);
  if (flag > 1)
    return kRefused;
  list->modificationFlag = flag;
  if (!flag)
    return 0;
  for (uint32_t i = 0; i <= numRefIdxActive && i < 17; ++i) {
    ListModificationEntry *entry = &list->entries[i];
    uint32_t v = 0;
    if (ReadUe(r, &entry->modificationOp) || entry->modificationOp > 3)
      return kRefused;
    if (entry->modificationOp == 3)
      return i == 0 ? kRefused : 0;
    if (entry->modificationOp == 2) {
      if (ReadUe(r, &entry->longTermPicNum))
        return kRefused;
    } else {
      if (ReadUe(r, &v) || v >= maxFrameNum)
        return kRefused;
      entry->absDiffPicNum = v + 1;
    }
  }
  return kRefused;
}

uint32_t DecodeDecRefPicMarking(RbspReader *r, DecRefPicMarking *marking, int32_t idrPicFlag,
                                uint32_t numRefFrames) {
  memset(marking, 0, sizeof(*marking));
  if (idrPicFlag) {
    marking->noOutputOfPriorPics = ReadBits(r, 1);
    marking->longTermReference = ReadBits(r, 1);
    if (marking->noOutputOfPriorPics > 1 || marking->longTermReference > 1)
      return kRefused;
    return marking->longTermReference && numRefFrames == 0 ? kRefused : 0;
  }
  marking->adaptiveMarking = ReadBits(r, 1);
  if (marking->adaptiveMarking > 1)
    return kRefused;
  if (!marking->adaptiveMarking)
    return 0;
  uint32_t count4 = 0, count5 = 0, count6 = 0, countShortTerm = 0;
  const uint32_t limit = 2 * numRefFrames + 3;
  for (uint32_t i = 0; i < limit && i < 35; ++i) {
    MarkingOperation *op = &marking->operations[i];
    uint32_t v = 0;
    if (ReadUe(r, &op->mmcoOp) || op->mmcoOp > 6)
      return kRefused;
    switch (op->mmcoOp) {
    case 0:
      if (count4 > 1 || count5 > 1 || count6 > 1 || (count5 && countShortTerm))
        return kRefused;
      return 0;
    case 1:
    case 3:
      if (ReadUe(r, &v) || v == 0xFFFFFFFFu)
        return kRefused;
      op->diffPicNums = v + 1;
      ++countShortTerm;
      if (op->mmcoOp == 3 && ReadUe(r, &op->longTermFrameIdx))
        return kRefused;
      break;
    case 2:
      if (ReadUe(r, &op->longTermPicNum))
        return kRefused;
      ++countShortTerm;
      break;
    case 4:
      if (ReadUe(r, &v) || v > numRefFrames)
        return kRefused;
      op->maxLongTermFrameIdx = v == 0 ? 0xFFFF : v - 1;
      ++count4;
      break;
    case 5:
      ++count5;
      break;
    case 6:
      if (ReadUe(r, &op->longTermFrameIdx))
        return kRefused;
      ++count6;
      break;
    }
  }
  return kRefused;
}

uint32_t DecodeSliceHeader(RbspReader *r, SliceHeader *h, const SequenceParameterSet *sps,
                           const PictureParameterSet *pps, NalUnitHeader *nal) {
  memset(h, 0, sizeof(*h));
  int32_t idr = nal->nalUnitType == 5;
  if (nal->nalUnitType == 20) {
    RbspReader peek = *r;
    idr = (ReadBits(&peek, 8) >> 6) & 1;
    nal->idrPicFlag = idr;
    if (SkipSvcExtension(r, &h->interLayerPrediction))
      return kRefused;
  }
  const uint32_t picSizeInMbs = sps->widthMbs * sps->heightMbs;
  if (ReadUe(r, &h->firstMbInSlice) || h->firstMbInSlice >= picSizeInMbs ||
      ReadUe(r, &h->sliceType))
    return kRefused;
  const bool pSlice = IsPSlice(h->sliceType);
  if (!IsISlice(h->sliceType) && !(pSlice && !idr && sps->numRefFrames != 0))
    return kRefused;
  if (ReadUe(r, &h->ppsId) || h->ppsId != pps->ppsId)
    return kRefused;
  BoundaryFields fields = {};
  if (ReadPictureFields(r, idr, sps, pps, &fields))
    return kRefused;
  h->frameNum = fields.frameNum;
  h->idrPicId = fields.idrPicId;
  h->pocLsb = fields.pocLsb;
  h->deltaPocBottom = fields.deltaPocBottom;
  h->deltaPoc0 = fields.deltaPoc0;
  h->deltaPoc1 = fields.deltaPoc1;
  if (idr && h->frameNum != 0)
    return kRefused;
  if (idr && sps->pocType == 0) {
    const int64_t bottom = int64_t{h->pocLsb} + h->deltaPocBottom;
    if (h->pocLsb > sps->maxPocLsb / 2 || (bottom < h->pocLsb ? bottom : h->pocLsb) != 0)
      return kRefused;
  }
  if (idr && sps->pocType == 1 && !sps->deltaPicOrderAlwaysZero) {
    const int64_t bottom = int64_t{h->deltaPoc0} + sps->offsetForTopToBottomField + h->deltaPoc1;
    if ((bottom < h->deltaPoc0 ? bottom : h->deltaPoc0) != 0)
      return kRefused;
  }
  if (pps->redundantPicCntPresent && (ReadUe(r, &h->redundantPicCnt) || h->redundantPicCnt > 127))
    return kRefused;
  if (pSlice) {
    uint32_t v = 0;
    h->numRefIdxOverride = ReadBits(r, 1);
    if (h->numRefIdxOverride > 1)
      return kRefused;
    if (h->numRefIdxOverride) {
      if (ReadUe(r, &v) || v > 15)
        return kRefused;
      h->numRefIdxActive = v + 1;
    } else {
      h->numRefIdxActive = pps->numRefIdxActive;
      if (h->numRefIdxActive > 16)
        return kRefused;
    }
    if (DecodeRefPicListModification(r, &h->listModification, h->numRefIdxActive, sps->maxFrameNum))
      return kRefused;
  }
  if (nal->nalRefIdc != 0 && DecodeDecRefPicMarking(r, &h->marking, idr, sps->numRefFrames))
    return kRefused;
  const int64_t qp = int64_t{pps->picInitQp};
  if (ReadSe(r, &h->sliceQpDelta) || qp + h->sliceQpDelta < 0 || qp + h->sliceQpDelta > 51)
    return kRefused;
  if (pps->deblockingFilterControlPresent) {
    if (ReadUe(r, &h->disableDeblockingFilterIdc) || h->disableDeblockingFilterIdc > 2)
      return kRefused;
    if (h->disableDeblockingFilterIdc != 1) {
      int32_t alpha = 0, beta = 0;
      if (ReadSe(r, &alpha) || alpha < -6 || alpha > 6 || ReadSe(r, &beta) || beta < -6 || beta > 6)
        return kRefused;
      h->alphaOffset = alpha * 2;
      h->betaOffset = beta * 2;
    }
  }
  if (pps->numSliceGroups > 1 && pps->sliceGroupMapType >= 3 && pps->sliceGroupMapType <= 5) {
    const uint32_t rate = pps->sliceGroupChangeRate;
    const uint32_t maxCycle = (picSizeInMbs + rate - 1) / rate;
    if (ReadU(r, CeilLog2(maxCycle + 1), &h->sliceGroupChangeCycle) ||
        h->sliceGroupChangeCycle > maxCycle)
      return kRefused;
  }
  if (nal->nalUnitType == 20 && h->interLayerPrediction) {
    uint32_t v = 0;
    if (ReadUe(r, &v))
      return kRefused;
    if (sps->interLayerDeblockingControl)
      for (int i = 0; i < 3; ++i)
        if (ReadUe(r, &v))
          return kRefused;
    uint32_t constrainedIntraResampling = ReadBits(r, 1);
    uint32_t sliceSkip = ReadBits(r, 1);
    h->adaptiveBaseMode = ReadBits(r, 1);
    if (constrainedIntraResampling > 1 || sliceSkip > 1 || h->adaptiveBaseMode > 1)
      return kRefused;
    uint32_t defaultBaseMode = 0;
    if (!h->adaptiveBaseMode && ReadU(r, 1, &defaultBaseMode))
      return kRefused;
    if ((h->adaptiveBaseMode || !defaultBaseMode) && SkipBits(r, 2))
      return kRefused;
    if (SkipBits(r, 2))
      return kRefused;
  }
  return 0;
}

uint32_t PeekPpsId(const RbspReader *reader, const NalUnitHeader *nal, uint32_t *ppsId) {
  RbspReader r = *reader;
  uint32_t firstMb = 0, sliceType = 0;
  if (ReadSliceStart(&r, nal, &firstMb, &sliceType, ppsId) || *ppsId > 255)
    return kRefused;
  return 0;
}

uint32_t PeekBoundaryFields(const RbspReader *reader, const NalUnitHeader *nal,
                            const SequenceParameterSet *sps, const PictureParameterSet *pps,
                            BoundaryFields *fields) {
  RbspReader r = *reader;
  uint32_t firstMb = 0, sliceType = 0, ppsId = 0;
  memset(fields, 0, sizeof(*fields));
  if (ReadSliceStart(&r, nal, &firstMb, &sliceType, &ppsId))
    return kRefused;
  return ReadPictureFields(&r, nal->idrPicFlag, sps, pps, fields);
}

uint32_t PeekNoOutputOfPriorPics(const RbspReader *reader, const NalUnitHeader *nal,
                                 const SequenceParameterSet *sps, const PictureParameterSet *pps,
                                 uint32_t *flag) {
  RbspReader r = *reader;
  uint32_t firstMb = 0, sliceType = 0, ppsId = 0, redundantPicCnt = 0;
  BoundaryFields fields = {};
  if (!nal->idrPicFlag || ReadSliceStart(&r, nal, &firstMb, &sliceType, &ppsId) ||
      ReadPictureFields(&r, 1, sps, pps, &fields) ||
      (pps->redundantPicCntPresent && ReadUe(&r, &redundantPicCnt)))
    return kRefused;
  *flag = ReadBits(&r, 1);
  return *flag > 1 ? kRefused : 0;
}
