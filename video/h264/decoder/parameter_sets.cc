/*
 * Parses sequence and picture parameter sets from an RbspReader into plain records, refusing
 * streams that use tools or sizes outside the decoder's range. The small Read helpers return
 * nonzero on failure, so the parsers chain them with || in bitstream order, and reordering a
 * condition would misread what follows. A sequence set also passes through the POC, VUI and HRD
 * parsers, and its buffer size is settled from level, reference count and VUI before being held
 * against the caller's limits. Arrays hang off the records from the moment they are allocated, so
 * a parse that stops halfway still leaves them for the Free functions. CheckSliceGroupParams
 * compares a picture set with a sequence set afterwards, since its own parser does not know the
 * picture size.
 */
#include "video/h264/decoder/parameter_sets.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kRefused = 1;
// Kept apart from kRefused so that a caller can tell a lack of memory from a bad stream.
constexpr uint32_t kOutOfMemory = 0xFFFF;
// A marker and not a frame count: DpbSizeForLevel caps real results at 16.
constexpr uint32_t kNoLevelLimit = 0x7FFFFFFF;
// The largest picture an SPS can describe (512 x 512 macroblocks).
constexpr uint32_t kMaxMapUnits = 512 * 512;

// One row of the level table; both limits are in macroblocks, so the frames a level can hold
// depend on the picture size.
struct LevelLimit {
  uint32_t levelIdc;
  uint32_t maxFs;
  uint32_t maxDpbMbs;
};

// ITU-T H.264 Table A-1 (level_idc 11 is always level 1.1).
const LevelLimit kLevelLimits[] = {
    {10, 99, 396},     {11, 396, 900},      {12, 396, 2376},     {13, 396, 2376},
    {20, 396, 2376},   {21, 792, 4752},     {22, 1620, 8100},    {30, 1620, 8100},
    {31, 3600, 18000}, {32, 5120, 20480},   {40, 8192, 32768},   {41, 8192, 32768},
    {42, 8704, 34816}, {50, 22080, 110400}, {51, 36864, 184320},
};

// Profiles whose SPS carries chroma_format_idc ... seq_scaling_matrix_present_flag (7.3.2.1.1).
// They code tools this decoder lacks, so their sets are refused rather than misread.
bool IsHighProfile(uint32_t profileIdc) {
  switch (profileIdc) {
  case 100:
  case 110:
  case 122:
  case 244:
  case 44:
  case 86:
  case 118:
  case 128:
  case 138:
  case 139:
  case 134:
  case 135:
    return true;
  default:
    return false;
  }
}

// Reads a "minus1" syntax element and adds the 1, refusing the one code that would wrap to 0.
uint32_t ReadUePlusOne(RbspReader *reader, uint32_t *value) {
  uint32_t v = 0;
  if (ReadUe(reader, &v) || v == 0xFFFFFFFFu)
    return 1;
  *value = v + 1;
  return 0;
}

// A one-bit read can only give 0 or 1, so anything larger means that ReadBits failed. The value is
// stored even then.
uint32_t ReadFlag(RbspReader *reader, uint32_t *value) {
  *value = ReadBits(reader, 1);
  return *value > 1 ? 1 : 0;
}

// All ones marks a failed read, which is unambiguous only for n below 32; full 32-bit fields go
// through Read32.
uint32_t ReadU(RbspReader *reader, uint32_t n, uint32_t *value) {
  *value = ReadBits(reader, n);
  return *value == 0xFFFFFFFFu ? 1 : 0;
}

// All 32 bits set is a legal value here, so failure is taken from SkipBits and not from the value.
uint32_t Read32(RbspReader *reader, uint32_t *value) {
  *value = PeekBits32(reader);
  return SkipBits(reader, 32) ? 1 : 0;
}

// Bits needed to code the values 0 to n - 1: 2 gives 1, 3 and 4 give 2, 8 gives 3. The shift stays
// in range because the caller passes at most 8 slice groups.
uint32_t CeilLog2(uint32_t n) {
  uint32_t bits = 0;
  while ((1u << bits) < n)
    ++bits;
  return bits;
}

// Asks for at least one element, because calloc may return null for a size of zero and callers
// take null as out of memory. The entries start at 0.
uint32_t *AllocateArray(uint32_t count) {
  return static_cast<uint32_t *>(calloc(count ? count : 1, sizeof(uint32_t)));
}

void SetHrdDefaults(HrdParameters *hrd, uint32_t bitRate) {
  memset(hrd, 0, sizeof(*hrd));
  hrd->cpbCnt = 1;
  hrd->bitRate[0] = bitRate;
  hrd->cpbSize[0] = bitRate;
  hrd->initialCpbRemovalDelayLength = 24;
  hrd->cpbRemovalDelayLength = 24;
  hrd->dpbOutputDelayLength = 24;
  hrd->timeOffsetLength = 24;
}

// Sets the values that hold when the stream leaves the optional fields out; fields not named here
// become 0. It has to run before parsing, since DecodeVuiParameters overwrites only what is
// present.
void SetVuiDefaults(VuiParameters *vui) {
  memset(vui, 0, sizeof(*vui));
  vui->videoFormat = 5;
  vui->colourPrimaries = 2;
  vui->transferCharacteristics = 2;
  vui->matrixCoefficients = 2;
  vui->motionVectorsOverPicBoundaries = 1;
  vui->maxBytesPerPicDenom = 2;
  vui->maxBitsPerMbDenom = 1;
  vui->log2MaxMvLengthHorizontal = 16;
  vui->log2MaxMvLengthVertical = 16;
  vui->maxNumReorderFrames = 16;
  vui->maxDecFrameBuffering = 16;
  SetHrdDefaults(&vui->nalHrd, 288000001);
  SetHrdDefaults(&vui->vclHrd, 240000001);
}

// Reads the fields that depend on pic_order_cnt_type; type 2 has none. An array allocated here
// stays in the record when a later read fails, for the caller to free.
uint32_t DecodePocFields(RbspReader *r, SequenceParameterSet *sps) {
  uint32_t v = 0;
  if (ReadUe(r, &sps->pocType) || sps->pocType > 2)
    return kRefused;
  if (sps->pocType == 0) {
    if (ReadUe(r, &v) || v > 12)
      return kRefused;
    // v is 0 to 12, so the modulus runs from 16 to 65536.
    sps->maxPocLsb = 1u << (v + 4);
  } else if (sps->pocType == 1) {
    if (ReadFlag(r, &sps->deltaPicOrderAlwaysZero) || ReadSe(r, &sps->offsetForNonRefPic) ||
        ReadSe(r, &sps->offsetForTopToBottomField) || ReadUe(r, &sps->numRefFramesInPocCycle) ||
        sps->numRefFramesInPocCycle > 255)
      return kRefused;
    // With a count of zero the pointer stays null, and loops over the count never touch it. The
    // limit of 255 above also bounds the allocation.
    if (sps->numRefFramesInPocCycle) {
      sps->offsetForRefFrame =
          static_cast<int32_t *>(calloc(sps->numRefFramesInPocCycle, sizeof(int32_t)));
      if (!sps->offsetForRefFrame)
        return kOutOfMemory;
      for (uint32_t i = 0; i < sps->numRefFramesInPocCycle; ++i)
        if (ReadSe(r, &sps->offsetForRefFrame[i]))
          return kRefused;
    }
  }
  return 0;
}

// Reached only with two to eight slice groups. Map type 1 carries no further fields and ends in
// the default branch.
uint32_t DecodeSliceGroupFields(RbspReader *r, PictureParameterSet *pps) {
  uint32_t v = 0;
  const uint32_t groups = pps->numSliceGroups;
  if (ReadUe(r, &pps->sliceGroupMapType) || pps->sliceGroupMapType > 6)
    return kRefused;
  switch (pps->sliceGroupMapType) {
  case 0:
    if (!(pps->runLength = AllocateArray(groups)))
      return kOutOfMemory;
    for (uint32_t i = 0; i < groups; ++i)
      if (ReadUePlusOne(r, &pps->runLength[i]))
        return kRefused;
    break;
  case 2:
    if (!(pps->topLeft = AllocateArray(groups)) || !(pps->bottomRight = AllocateArray(groups)))
      return kOutOfMemory;
    // The last group takes what the rectangles leave over, so only groups - 1 pairs are coded; the
    // last array entry stays 0.
    for (uint32_t i = 0; i + 1 < groups; ++i)
      if (ReadUe(r, &pps->topLeft[i]) || ReadUe(r, &pps->bottomRight[i]))
        return kRefused;
    break;
  case 3:
  case 4:
  case 5:
    if (ReadFlag(r, &pps->sliceGroupChangeDirection) ||
        ReadUePlusOne(r, &pps->sliceGroupChangeRate))
      return kRefused;
    break;
  case 6: {
    // The size comes from the stream, so it is capped before the allocation: 512 * 512 entries of
    // 4 bytes are at most 1 MiB.
    if (ReadUePlusOne(r, &pps->picSizeInMapUnits) || pps->picSizeInMapUnits > kMaxMapUnits)
      return kRefused;
    if (!(pps->sliceGroupId = AllocateArray(pps->picSizeInMapUnits)))
      return kOutOfMemory;
    // The bit width can code more values than there are groups: with 3 groups it is 2 bits, and
    // the code 3 must be refused by the v >= groups test.
    const uint32_t bits = CeilLog2(groups);
    for (uint32_t i = 0; i < pps->picSizeInMapUnits; ++i)
      if (ReadU(r, bits, &v) || v >= groups)
        return kRefused;
      else
        pps->sliceGroupId[i] = v;
    break;
  }
  default:
    break;
  }
  return 0;
}

} // namespace

// Divides the level's macroblock budget by the picture size, rounding down, with a ceiling of 16
// frames. A picture of 396 macroblocks gets 2376 / 396 = 6 frames at level_idc 20, and 8100 / 396
// = 20, cut to 16, at level_idc 30.
uint32_t DpbSizeForLevel(uint32_t picSizeInMbs, uint32_t levelIdc) {
  for (const LevelLimit &level : kLevelLimits) {
    if (level.levelIdc != levelIdc)
      continue;
    // Zero must be caught here because it is the divisor below.
    if (picSizeInMbs == 0 || picSizeInMbs > level.maxFs)
      return kNoLevelLimit;
    const uint32_t frames = level.maxDpbMbs / picSizeInMbs;
    return frames > 16 ? 16 : frames;
  }
  return kNoLevelLimit;
}

uint32_t DecodeHrdParameters(RbspReader *r, HrdParameters *hrd) {
  memset(hrd, 0, sizeof(*hrd));
  uint32_t v = 0;
  // The limit of 32 matches the length of the per-buffer arrays filled in the loop.
  if (ReadUePlusOne(r, &hrd->cpbCnt) || hrd->cpbCnt > 32 || ReadU(r, 4, &hrd->bitRateScale) ||
      ReadU(r, 4, &hrd->cpbSizeScale))
    return kRefused;
  for (uint32_t i = 0; i < hrd->cpbCnt; ++i) {
    if (ReadUe(r, &v) || v == 0xFFFFFFFFu)
      return kRefused;
    // The stream holds a mantissa less one and a shared exponent: v = 15624 with a scale of 0
    // gives 15625 << 6 = 1000000.
    hrd->bitRate[i] = (v + 1) << (6 + hrd->bitRateScale);
    if (ReadUe(r, &v) || v == 0xFFFFFFFFu)
      return kRefused;
    hrd->cpbSize[i] = (v + 1) << (4 + hrd->cpbSizeScale);
    if (ReadFlag(r, &hrd->cbrFlag[i]))
      return kRefused;
  }
  if (ReadU(r, 5, &hrd->initialCpbRemovalDelayLength) || ReadU(r, 5, &hrd->cpbRemovalDelayLength) ||
      ReadU(r, 5, &hrd->dpbOutputDelayLength) || ReadU(r, 5, &hrd->timeOffsetLength))
    return kRefused;
  // These three lengths are coded less one, so they end up as 1 to 32; timeOffsetLength is coded
  // as it is and may be 0.
  hrd->initialCpbRemovalDelayLength += 1;
  hrd->cpbRemovalDelayLength += 1;
  hrd->dpbOutputDelayLength += 1;
  return 0;
}

uint32_t DecodeVuiParameters(RbspReader *r, VuiParameters *vui) {
  SetVuiDefaults(vui);
  if (ReadFlag(r, &vui->aspectRatioInfoPresent))
    return kRefused;
  if (vui->aspectRatioInfoPresent) {
    if (ReadU(r, 8, &vui->aspectRatioIdc))
      return kRefused;
    // Only the code 255 is followed by an explicit width and height; reading them for another code
    // would shift the fields after them.
    if (vui->aspectRatioIdc == 255 &&
        (ReadU(r, 16, &vui->sarWidth) || ReadU(r, 16, &vui->sarHeight)))
      return kRefused;
  }
  if (ReadFlag(r, &vui->overscanInfoPresent) ||
      (vui->overscanInfoPresent && ReadFlag(r, &vui->overscanAppropriate)))
    return kRefused;
  if (ReadFlag(r, &vui->videoSignalTypePresent))
    return kRefused;
  if (vui->videoSignalTypePresent) {
    if (ReadU(r, 3, &vui->videoFormat) || ReadFlag(r, &vui->videoFullRange) ||
        ReadFlag(r, &vui->colourDescriptionPresent))
      return kRefused;
    if (vui->colourDescriptionPresent &&
        (ReadU(r, 8, &vui->colourPrimaries) || ReadU(r, 8, &vui->transferCharacteristics) ||
         ReadU(r, 8, &vui->matrixCoefficients)))
      return kRefused;
  }
  if (ReadFlag(r, &vui->chromaLocInfoPresent))
    return kRefused;
  if (vui->chromaLocInfoPresent &&
      (ReadUe(r, &vui->chromaSampleLocTypeTopField) || vui->chromaSampleLocTypeTopField > 5 ||
       ReadUe(r, &vui->chromaSampleLocTypeBottomField) || vui->chromaSampleLocTypeBottomField > 5))
    return kRefused;
  if (ReadFlag(r, &vui->timingInfoPresent))
    return kRefused;
  // Both 32-bit values must be nonzero, so code that divides by either one need not check once
  // timingInfoPresent is set.
  if (vui->timingInfoPresent &&
      (Read32(r, &vui->numUnitsInTick) || vui->numUnitsInTick == 0 || Read32(r, &vui->timeScale) ||
       vui->timeScale == 0 || ReadFlag(r, &vui->fixedFrameRate)))
    return kRefused;
  if (ReadFlag(r, &vui->nalHrdPresent) ||
      (vui->nalHrdPresent && DecodeHrdParameters(r, &vui->nalHrd)))
    return kRefused;
  if (ReadFlag(r, &vui->vclHrdPresent) ||
      (vui->vclHrdPresent && DecodeHrdParameters(r, &vui->vclHrd)))
    return kRefused;
  // The flag is in the stream only if at least one of the two HRD blocks is.
  if ((vui->nalHrdPresent || vui->vclHrdPresent) && ReadFlag(r, &vui->lowDelayHrd))
    return kRefused;
  if (ReadFlag(r, &vui->picStructPresent) || ReadFlag(r, &vui->bitstreamRestriction))
    return kRefused;
  if (vui->bitstreamRestriction) {
    // The two frame counts at the end have no upper bound here; DecodeSeqParamSet checks them
    // against the reference count and the buffer size.
    if (ReadFlag(r, &vui->motionVectorsOverPicBoundaries) || ReadUe(r, &vui->maxBytesPerPicDenom) ||
        vui->maxBytesPerPicDenom > 16 || ReadUe(r, &vui->maxBitsPerMbDenom) ||
        vui->maxBitsPerMbDenom > 16 || ReadUe(r, &vui->log2MaxMvLengthHorizontal) ||
        vui->log2MaxMvLengthHorizontal > 16 || ReadUe(r, &vui->log2MaxMvLengthVertical) ||
        vui->log2MaxMvLengthVertical > 16 || ReadUe(r, &vui->maxNumReorderFrames) ||
        ReadUe(r, &vui->maxDecFrameBuffering))
      return kRefused;
  }
  return 0;
}

uint32_t DecodeSeqParamSet(RbspReader *r, SequenceParameterSet *sps, const DecoderLimits *limits) {
  // Clearing comes before the first possible return, because the caller frees the array pointers
  // on failure too.
  memset(sps, 0, sizeof(*sps));
  uint32_t v = 0;
  // The second byte, between profile and level, is read to keep the position and then dropped.
  if (ReadU(r, 8, &sps->profileIdc) || ReadU(r, 8, &v) || ReadU(r, 8, &sps->levelIdc) ||
      ReadUe(r, &sps->spsId) || sps->spsId >= 32)
    return kRefused;
  if (IsHighProfile(sps->profileIdc))
    return kRefused;
  if (sps->profileIdc == 83) {
    // chroma_format_idc, the two bit depths, transform bypass and scaling matrices: only 4:2:0
    // 8-bit pictures without the two tools decode here, and scaling lists would be misread as
    // the fields after them.
    static const uint32_t kDecodable[3] = {1, 0, 0};
    for (uint32_t decodable : kDecodable)
      if (ReadUe(r, &v) || v != decodable)
        return kRefused;
    for (int i = 0; i < 2; ++i)
      if (ReadFlag(r, &v) || v != 0)
        return kRefused;
  }
  if (ReadUe(r, &v) || v > 12)
    return kRefused;
  sps->maxFrameNum = 1u << (v + 4);
  if (uint32_t result = DecodePocFields(r, sps))
    return result;
  // Capping both dimensions at 512 keeps their product at or below 262144, so the 32-bit
  // multiplication below cannot overflow.
  if (ReadUe(r, &sps->numRefFrames) || sps->numRefFrames > 16 ||
      ReadFlag(r, &sps->gapsInFrameNumAllowed) || ReadUePlusOne(r, &sps->widthMbs) ||
      sps->widthMbs > 512 || ReadUePlusOne(r, &sps->heightMbs) || sps->heightMbs > 512)
    return kRefused;
  // The first flag is frame_mbs_only_flag: only frame-coded streams pass, which is why heightMbs
  // counts whole macroblock rows of the frame. The next flag is read and dropped.
  if (ReadFlag(r, &v) || v != 1 || ReadFlag(r, &v) || ReadFlag(r, &sps->frameCropping))
    return kRefused;
  // Crop offsets count pairs of luma samples in 4:2:0, so a macroblock spans 8 units. For 22
  // macroblocks left + right must stay below 176, or no column would remain; the 64-bit sum keeps
  // huge offsets from wrapping past the test.
  if (sps->frameCropping && (ReadUe(r, &sps->cropLeft) || ReadUe(r, &sps->cropRight) ||
                             ReadUe(r, &sps->cropTop) || ReadUe(r, &sps->cropBottom) ||
                             uint64_t{sps->cropLeft} + sps->cropRight >= 8ull * sps->widthMbs ||
                             uint64_t{sps->cropTop} + sps->cropBottom >= 8ull * sps->heightMbs))
    return kRefused;
  const uint32_t picSizeInMbs = sps->widthMbs * sps->heightMbs;
  if (picSizeInMbs > limits->maxFrameMbs)
    return kRefused;
  sps->dpbSize = DpbSizeForLevel(picSizeInMbs, sps->levelIdc);
  // A stream may ask for more reference frames than its level allows, or name an unlisted level;
  // the buffer then follows the reference count.
  if (sps->dpbSize == kNoLevelLimit || sps->dpbSize < sps->numRefFrames)
    sps->dpbSize = sps->numRefFrames;
  if (ReadFlag(r, &sps->vuiPresent))
    return kRefused;
  if (sps->vuiPresent) {
    sps->vui = static_cast<VuiParameters *>(calloc(1, sizeof(VuiParameters)));
    if (!sps->vui)
      return kOutOfMemory;
    if (DecodeVuiParameters(r, sps->vui))
      return kRefused;
    if (sps->vui->bitstreamRestriction) {
      const uint32_t buffering = sps->vui->maxDecFrameBuffering;
      // The declared buffering must hold the reordered and the reference frames and may only lower
      // the size found so far. A value of 0 still becomes one frame.
      if (buffering < sps->vui->maxNumReorderFrames || buffering < sps->numRefFrames ||
          buffering > sps->dpbSize)
        return kRefused;
      sps->dpbSize = buffering ? buffering : 1;
    }
  }
  // Tested after the VUI, which can shrink the buffer. With the default limits, 5 frames of 36864
  // macroblocks give exactly 184320 and pass; 6 give 221184 and are refused.
  if (uint64_t{sps->dpbSize} * picSizeInMbs > limits->maxDpbMbs)
    return kRefused;
  if (sps->profileIdc == 83) {
    if (ReadFlag(r, &sps->interLayerDeblockingControl))
      return kRefused;
    // Nine bits in seven fields, read so that truncation is noticed and the reader ends up at the
    // trailing bits.
    static const uint32_t kIgnoredWidths[] = {2, 1, 2, 1, 1, 1, 1};
    for (uint32_t width : kIgnoredWidths)
      if (ReadU(r, width, &v))
        return kRefused;
  }
  ReadTrailingBits(r);
  return 0;
}

uint32_t DecodePicParamSet(RbspReader *r, PictureParameterSet *pps) {
  memset(pps, 0, sizeof(*pps));
  uint32_t v = 0;
  int32_t s = 0;
  // The flag after the two ids is entropy_coding_mode_flag; it must be 0, so CABAC streams are
  // refused.
  if (ReadUe(r, &pps->ppsId) || pps->ppsId >= 256 || ReadUe(r, &pps->spsId) || pps->spsId > 31 ||
      ReadFlag(r, &v) || v != 0 || ReadFlag(r, &pps->picOrderPresent) ||
      ReadUePlusOne(r, &pps->numSliceGroups) || pps->numSliceGroups > 8)
    return kRefused;
  if (pps->numSliceGroups > 1)
    if (uint32_t result = DecodeSliceGroupFields(r, pps))
      return result;
  // Only the first active reference count is kept. The second is range-checked and dropped,
  // weighted_pred_flag must be 0, and v > 2 rejects both the code 3 and a failed read.
  if (ReadUePlusOne(r, &pps->numRefIdxActive) || pps->numRefIdxActive > 32 || ReadUe(r, &v) ||
      v > 31 || ReadFlag(r, &v) || v != 0 || ReadU(r, 2, &v) || v > 2)
    return kRefused;
  if (ReadSe(r, &s) || s < -26 || s > 25)
    return kRefused;
  // s lies in -26 to 25, so the stored QP is 0 to 51. The next value read into s is checked
  // against the same range but not stored.
  pps->picInitQp = static_cast<uint32_t>(26 + s);
  if (ReadSe(r, &s) || s < -26 || s > 25 || ReadSe(r, &pps->chromaQpIndexOffset) ||
      pps->chromaQpIndexOffset < -12 || pps->chromaQpIndexOffset > 12)
    return kRefused;
  if (ReadFlag(r, &pps->deblockingFilterControlPresent) ||
      ReadFlag(r, &pps->constrainedIntraPred) || ReadFlag(r, &pps->redundantPicCntPresent))
    return kRefused;
  ReadTrailingBits(r);
  return 0;
}

// Needs a record that a parser has at least cleared, since free would otherwise get stray
// pointers. Resetting them to null makes a second call harmless; the record itself is not freed.
void FreeSeqParamSetArrays(SequenceParameterSet *sps) {
  free(sps->offsetForRefFrame);
  free(sps->vui);
  sps->offsetForRefFrame = nullptr;
  sps->vui = nullptr;
}

void FreePicParamSetArrays(PictureParameterSet *pps) {
  free(pps->runLength);
  free(pps->topLeft);
  free(pps->bottomRight);
  free(pps->sliceGroupId);
  pps->runLength = pps->topLeft = pps->bottomRight = pps->sliceGroupId = nullptr;
}

uint32_t SameSeqParamSet(const SequenceParameterSet *a, const SequenceParameterSet *b) {
  if (a->profileIdc != b->profileIdc || a->levelIdc != b->levelIdc ||
      a->maxFrameNum != b->maxFrameNum || a->pocType != b->pocType ||
      a->numRefFrames != b->numRefFrames || a->gapsInFrameNumAllowed != b->gapsInFrameNumAllowed ||
      a->widthMbs != b->widthMbs || a->heightMbs != b->heightMbs ||
      a->frameCropping != b->frameCropping || a->cropLeft != b->cropLeft ||
      a->cropRight != b->cropRight || a->cropTop != b->cropTop || a->cropBottom != b->cropBottom ||
      a->vuiPresent != b->vuiPresent)
    return 1;
  // Only the fields belonging to the shared POC type are compared. The cycle lengths have to match
  // before the loop, which indexes both arrays with a's count.
  if (a->pocType == 0 && a->maxPocLsb != b->maxPocLsb)
    return 1;
  if (a->pocType == 1) {
    if (a->deltaPicOrderAlwaysZero != b->deltaPicOrderAlwaysZero ||
        a->offsetForNonRefPic != b->offsetForNonRefPic ||
        a->offsetForTopToBottomField != b->offsetForTopToBottomField ||
        a->numRefFramesInPocCycle != b->numRefFramesInPocCycle)
      return 1;
    for (uint32_t i = 0; i < a->numRefFramesInPocCycle; ++i)
      if (a->offsetForRefFrame[i] != b->offsetForRefFrame[i])
        return 1;
  }
  return 0;
}

uint32_t CheckSliceGroupParams(const PictureParameterSet *pps, const SequenceParameterSet *sps) {
  // With one group the map fields were never parsed: the type is 0 and runLength is null, so the
  // loop for type 0 must not be reached.
  if (pps->numSliceGroups <= 1)
    return 0;
  const uint32_t width = sps->widthMbs;
  const uint32_t picSize = width * sps->heightMbs;
  switch (pps->sliceGroupMapType) {
  case 0:
    for (uint32_t i = 0; i < pps->numSliceGroups; ++i)
      if (pps->runLength[i] > picSize)
        return 1;
    return 0;
  case 2:
    for (uint32_t i = 0; i + 1 < pps->numSliceGroups; ++i) {
      const uint32_t topLeft = pps->topLeft[i];
      const uint32_t bottomRight = pps->bottomRight[i];
      // Corners are macroblock addresses in raster order. With width 22, corners 23 and 46 are
      // column 1, row 1 and column 2, row 2, which is fine; 5 and 24 are in order as numbers but
      // run from column 5 back to column 2 and are refused.
      if (topLeft > bottomRight || bottomRight >= picSize || topLeft % width > bottomRight % width)
        return 1;
    }
    return 0;
  case 3:
  case 4:
  case 5:
    return pps->sliceGroupChangeRate > picSize ? 1 : 0;
  case 6:
    // Fewer entries than macroblocks would leave part of the picture without a slice group.
    return pps->picSizeInMapUnits < picSize ? 1 : 0;
  default:
    return 0;
  }
}
