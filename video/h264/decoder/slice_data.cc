#include "video/h264/decoder/slice_data.h"

#include <emmintrin.h>

#include <cstddef>
#include <utility>

#include "video/h264/decoder/cavlc.h"
#include "video/h264/decoder/macroblock_reconstruction.h"

namespace {

// Zeroes kSize bytes (16 or more) with straight-line vector stores, the last one overlapping:
// for the few hundred bytes of a macroblock's fields the string instruction that memset (or a
// loop) becomes costs several times as much.
template <size_t... kBlocks> void StoreZeros(uint8_t *bytes, std::index_sequence<kBlocks...>) {
  (_mm_storeu_si128(reinterpret_cast<__m128i *>(bytes + 16 * kBlocks), _mm_setzero_si128()), ...);
}

template <size_t kSize> void ClearBytes(void *start) {
  static_assert(kSize >= 16, "one vector at least");
  uint8_t *bytes = static_cast<uint8_t *>(start);
  StoreZeros(bytes, std::make_index_sequence<kSize / 16>());
  _mm_storeu_si128(reinterpret_cast<__m128i *>(bytes + kSize - 16), _mm_setzero_si128());
}

uint32_t ReadRefIdx(RbspReader *reader, int32_t *refIdx, uint32_t numRefIdxActive) {
  uint32_t value = 0;
  if (ReadTe(reader, &value, numRefIdxActive > 2 ? 1 : 0) || value >= numRefIdxActive)
    return 1;
  *refIdx = static_cast<int32_t>(value);
  return 0;
}

uint32_t ReadMvd(RbspReader *reader, MotionVectorDelta *mvd) {
  int32_t x = 0, y = 0;
  if (ReadSe(reader, &x) || ReadSe(reader, &y) || x < -32768 || x > 32767 || y < -32768 ||
      y > 32767)
    return 1;
  mvd->x = static_cast<int16_t>(x);
  mvd->y = static_cast<int16_t>(y);
  return 0;
}

int ParseMbPred(RbspReader *reader, ParsedMacroblock *parsed, int32_t code,
                uint32_t numRefIdxActive) {
  if (code == kMbINxN) {
    for (int group = 0; group < 2; ++group) {
      const uint32_t bits = PeekBits32(reader);
      uint32_t used = 0;
      for (int i = 0; i < 8; ++i) {
        const int block = 8 * group + i;
        const uint32_t flag = (bits >> (31 - used)) & 1;
        ++used;
        parsed->prevIntra4x4PredModeFlag[block] = static_cast<int32_t>(flag);
        if (!flag) {
          parsed->remIntra4x4PredMode[block] = static_cast<int32_t>((bits >> (29 - used)) & 7);
          used += 3;
        }
      }
      if (SkipBits(reader, used))
        return 1;
    }
  }
  if (IsIntraMb(code)) {
    uint32_t mode = 0;
    if (ReadUe(reader, &mode) || mode > 3)
      return 1;
    parsed->intraChromaPredMode = static_cast<int32_t>(mode);
    return 0;
  }
  const int partitions = code <= kMbP16x16 ? 1 : code <= kMbP8x16 ? 2 : 4;
  if (numRefIdxActive > 1)
    for (int p = 0; p < partitions; ++p)
      if (ReadRefIdx(reader, &parsed->refIdx[p], numRefIdxActive))
        return 1;
  for (int p = 0; p < partitions; ++p)
    if (ReadMvd(reader, &parsed->mvd[p]))
      return 1;
  return 0;
}

int ParseSubMbPred(RbspReader *reader, ParsedMacroblock *parsed, int32_t code,
                   uint32_t numRefIdxActive) {
  for (int q = 0; q < 4; ++q) {
    uint32_t type = 0;
    if (ReadUe(reader, &type) || type > 3)
      return 1;
    parsed->subMbType[q] = static_cast<int32_t>(type);
  }
  if (numRefIdxActive > 1 && code != kMbP8x8Ref0)
    for (int q = 0; q < 4; ++q)
      if (ReadRefIdx(reader, &parsed->subRefIdx[q], numRefIdxActive))
        return 1;
  static const int kSubPartitions[4] = {1, 2, 2, 4};
  for (int q = 0; q < 4; ++q)
    for (int s = 0; s < kSubPartitions[parsed->subMbType[q]]; ++s)
      if (ReadMvd(reader, &parsed->subMvd[q][s]))
        return 1;
  return 0;
}

void ClearMbPred(ParsedMacroblock *parsed) {
  constexpr size_t begin = offsetof(ParsedMacroblock, prevIntra4x4PredModeFlag);
  constexpr size_t end = offsetof(ParsedMacroblock, subMbType);
  ClearBytes<end - begin>(reinterpret_cast<uint8_t *>(parsed) + begin);
  parsed->mbTypeCode = kMbPSkip;
}

} // namespace

int ParseMacroblockLayer(RbspReader *reader, ParsedMacroblock *parsed, MacroblockRecord *record,
                         uint32_t sliceType, uint32_t numRefIdxActive, uint32_t baseModeFlag) {
  // Everything but the coefficient list and the PCM samples, which are only read as far as this
  // macroblock writes them: clearing their 3 KB for every macroblock would cost more than the rest.
  ClearBytes<offsetof(ParsedMacroblock, coefficients)>(parsed);
  ClearBytes<sizeof(parsed->totalCoeff)>(parsed->totalCoeff);
  int32_t code = kMbBaseMode;
  if (!baseModeFlag) {
    uint32_t mbType = 0;
    if (ReadUe(reader, &mbType) || mbType > 31)
      return 1;
    code = static_cast<int32_t>(mbType) + (IsISlice(sliceType) ? 6 : 1);
    if (code > kMbIPcm)
      return 1;
  }
  parsed->mbTypeCode = code;
  if (code == kMbIPcm) {
    while (!IsByteAligned(reader))
      if (ReadBits(reader, 1) != 0)
        return 1;
    for (int i = 0; i < 384; ++i) {
      const uint32_t sample = ReadBits(reader, 8);
      if (sample > 255)
        return 1;
      parsed->pcmSamples[i] = static_cast<int32_t>(sample);
    }
    return 0;
  }
  if (!baseModeFlag) {
    const int result = code == kMbP8x8 || code == kMbP8x8Ref0
                           ? ParseSubMbPred(reader, parsed, code, numRefIdxActive)
                           : ParseMbPred(reader, parsed, code, numRefIdxActive);
    if (result)
      return result;
  }
  const bool intra16x16 = code >= kMbI16x16First;
  if (intra16x16) {
    uint32_t chroma = static_cast<uint32_t>(code - kMbI16x16First) >> 2;
    if (chroma > 2)
      chroma -= 3;
    parsed->codedBlockPattern = (chroma << 4) | (code >= 19 ? 15u : 0u);
  } else if (ReadMe(reader, &parsed->codedBlockPattern, code == kMbINxN ? 1 : 0)) {
    return 1;
  }
  if (parsed->codedBlockPattern == 0 && !intra16x16)
    return 0;
  if (ReadSe(reader, &parsed->mbQpDelta) || parsed->mbQpDelta < -26 || parsed->mbQpDelta > 25)
    return 1;
  const int result = ParseResidual(reader, parsed, record, code, parsed->codedBlockPattern);
  SyncBitsConsumed(reader);
  return result;
}

int DecodeSliceData(RbspReader *reader, DecoderState *state, CurrentPicture *picture,
                    const SliceHeader *header, int32_t *meanQp, int32_t *maxQp) {
  const PictureParameterSet *pps = state->activePps;
  const bool pSlice = IsPSlice(header->sliceType);
  uint32_t mbAddr = header->firstMbInSlice;
  const uint32_t sliceId = ++state->sliceId;
  state->lastIntraSliceMb = 0;
  int32_t qp = static_cast<int32_t>(pps->picInitQp) + header->sliceQpDelta;
  uint32_t skipRun = 0;
  bool skipRunPending = false;
  int64_t qpSum = 0;
  int32_t qpMax = 0;
  uint32_t mbCount = 0;
  uint32_t newlyDecoded = 0;
  ParsedMacroblock *parsed = state->mbScratch;
  BlockBuffer buffer;
  for (;;) {
    if (mbAddr >= state->picSizeInMbs)
      return 1;
    MacroblockRecord *record = &state->mbRecords[mbAddr];
    if (header->redundantPicCnt == 0 && record->decodeCount != 0)
      return 1;
    record->sliceId = sliceId;
    record->disableDeblockingFilterIdc = static_cast<int32_t>(header->disableDeblockingFilterIdc);
    record->filterOffsetA = header->alphaOffset;
    record->filterOffsetB = header->betaOffset;
    record->chromaQpIndexOffset = pps->chromaQpIndexOffset;
    if (pSlice && !skipRunPending) {
      if (ReadUe(reader, &skipRun))
        return 1;
      if (skipRun > state->picSizeInMbs - mbAddr)
        return 1;
      if (skipRun) {
        ClearMbPred(parsed);
        skipRunPending = true;
      }
    }
    if (skipRun > 0) {
      --skipRun;
    } else {
      skipRunPending = false;
      uint32_t baseModeFlag = 0;
      if (header->adaptiveBaseMode) {
        baseModeFlag = ReadBits(reader, 1);
        if (baseModeFlag > 1)
          return 1;
      }
      if (int result = ParseMacroblockLayer(reader, parsed, record, header->sliceType,
                                            header->numRefIdxActive, baseModeFlag))
        return result;
    }
    if (int result = ReconstructMacroblock(record, parsed, picture, &state->dpb, &qp, mbAddr,
                                           static_cast<int>(pps->constrainedIntraPred), &buffer))
      return result;
    qpSum += qp;
    ++mbCount;
    if (qp > qpMax)
      qpMax = qp;
    if (record->decodeCount == 1)
      ++newlyDecoded;
    const bool moreData = HasMoreRbspData(reader) || skipRun > 0;
    if (!pSlice)
      state->lastIntraSliceMb = mbAddr;
    mbAddr = NextMbInSliceGroup(state->sliceGroupMap, state->picSizeInMbs, mbAddr);
    if (moreData) {
      if (mbAddr == 0)
        return 1;
      continue;
    }
    if (state->decodedMbCount + newlyDecoded > state->picSizeInMbs)
      return 1;
    state->decodedMbCount += newlyDecoded;
    if (maxQp)
      *maxQp = qpMax;
    if (meanQp)
      *meanQp = mbCount ? static_cast<int32_t>(qpSum / mbCount) : 0;
    return 0;
  }
}
