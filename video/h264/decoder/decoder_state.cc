/*
 * Moves decoding on by one NAL unit per DecodeNalUnit call: the unit is extracted, checked for a
 * picture boundary, then stored as a parameter set or decoded as a slice. A unit that interrupts
 * an open picture or starts a new sequence is held: the step reports 0 bytes consumed and the
 * caller passes the same bytes again. Between calls, pictureStarted says that a slice of the
 * picture was met, sliceAccepted that a slice header was parsed for it. A picture ends when its
 * last macroblock is decoded or when another unit interrupts it, in which case the missing
 * macroblocks are concealed first.
 */
#include "video/h264/decoder/decoder_state.h"

#include <cstdlib>
#include <cstring>

#include "video/h264/decoder/base_layer_prediction.h"
#include "video/h264/decoder/deblocking.h"
#include "video/h264/decoder/error_concealment.h"
#include "video/h264/decoder/slice_data.h"
#include "video/h264/decoder/slice_group_map.h"

namespace {

constexpr uint32_t kOutOfMemory = 0xFFFF;
constexpr uint32_t kParamSetError = 0xFFF0;

// Zero is a valid id in both parameter set tables, so after the memset the active ids get values
// just past the tables (32 and 256) to mean that nothing is active. Nothing is freed here, which
// is why FreeDecoderState calls it last.
void ResetDecoderState(DecoderState *state) {
  memset(state, 0, sizeof(*state));
  state->activeSpsId = kNoActiveSps;
  state->activePpsId = kNoActivePps;
  state->firstUnit = 1;
  state->limits = kDefaultDecoderLimits;
}

void FreeSps(SequenceParameterSet *sps) {
  if (!sps)
    return;
  FreeSeqParamSetArrays(sps);
  free(sps);
}

void FreePps(PictureParameterSet *pps) {
  if (!pps)
    return;
  FreePicParamSetArrays(pps);
  free(pps);
}

// Leaves the tables alone, as they own the sets. With activePpsId back at kNoActivePps,
// ActivateParamSets takes the next slice's sets without asking for an IDR picture.
void DeactivateParamSets(DecoderState *state) {
  state->activePps = nullptr;
  state->activeSps = nullptr;
  state->activePpsId = kNoActivePps;
  state->activeSpsId = kNoActiveSps;
  state->reallocationPending = 0;
}

// Takes over the arrays inside *sps: the struct copy moves them into the table or they are freed
// here, so the caller must not free them afterwards.
void StoreSeqParamSet(DecoderState *state, SequenceParameterSet *sps) {
  SequenceParameterSet *&slot = state->spsTable[sps->spsId];
  if (!slot) {
    slot = static_cast<SequenceParameterSet *>(malloc(sizeof(SequenceParameterSet)));
    if (!slot) {
      FreeSeqParamSetArrays(sps);
      return;
    }
    *slot = *sps;
    return;
  }
  if (sps->spsId == state->activeSpsId) {
    // A result of 0 means equal. Streams often repeat the active SPS, and dropping the copy lets
    // the sequence go on without a new activation.
    if (SameSeqParamSet(slot, sps) == 0) {
      FreeSeqParamSetArrays(sps);
      return;
    }
    // Ids 33 and 257 match no table entry, yet differ from the kNoActive values. ActivateParamSets
    // therefore finds no match for the next slice and accepts the new content only with an IDR
    // picture.
    state->activeSpsId = kReplacedSps;
    state->activePpsId = kReplacedPps;
    state->activeSps = nullptr;
    state->activePps = nullptr;
  }
  FreeSeqParamSetArrays(slot);
  *slot = *sps;
}

void StorePicParamSet(DecoderState *state, PictureParameterSet *pps) {
  PictureParameterSet *&slot = state->ppsTable[pps->ppsId];
  if (!slot) {
    slot = static_cast<PictureParameterSet *>(malloc(sizeof(PictureParameterSet)));
    if (!slot) {
      FreePicParamSetArrays(pps);
      return;
    }
    *slot = *pps;
    return;
  }
  // activePps points at this slot, so an active PPS that keeps its SPS can be rewritten in place.
  // If it names another SPS, the id is spoiled so that the next slice cannot take the shortcut for
  // an unchanged PPS id.
  if (pps->ppsId == state->activePpsId && pps->spsId != state->activeSpsId)
    state->activePpsId = kReplacedPps;
  FreePicParamSetArrays(slot);
  *slot = *pps;
}

// Picture order count type 2 means that output order equals decoding order, and a VUI limit of
// zero reordered frames promises the same.
bool NoReorderingFor(const DecoderState *state, const SequenceParameterSet *sps) {
  return state->noOutputReordering || sps->pocType == 2 ||
         (sps->vui && sps->vui->bitstreamRestriction && sps->vui->maxNumReorderFrames == 0);
}

// Runs on the second pass of an activation, when picSizeInMbs already has the new size. The
// zeroing by calloc matters: a decodeCount of 0 marks a macroblock as not yet decoded.
uint32_t AllocateSequenceStorage(DecoderState *state) {
  const SequenceParameterSet *sps = state->activeSps;
  free(state->mbRecords);
  free(state->sliceGroupMap);
  state->mbRecords =
      static_cast<MacroblockRecord *>(calloc(state->picSizeInMbs, sizeof(MacroblockRecord)));
  state->sliceGroupMap = static_cast<uint32_t *>(calloc(state->picSizeInMbs, sizeof(uint32_t)));
  if (!state->mbRecords || !state->sliceGroupMap)
    return kOutOfMemory;
  LinkMbNeighbours(state->mbRecords, sps->widthMbs, state->picSizeInMbs);
  return ReinitDpb(&state->dpb, sps->widthMbs, sps->heightMbs, sps->dpbSize, sps->numRefFrames,
                   sps->maxFrameNum, NoReorderingFor(state, sps) ? 1 : 0);
}

// Activating a new SPS takes two calls. The first switches ids, pointers and picture size and sets
// reallocationPending; DecodeSlice then holds the unit and reports a new sequence. When the unit
// comes back, the pending branch allocates the storage. A change of PPS within the same SPS needs
// no allocation.
uint32_t ActivateParamSets(DecoderState *state, uint32_t ppsId, int32_t isIdr) {
  PictureParameterSet *pps = ppsId < 256 ? state->ppsTable[ppsId] : nullptr;
  SequenceParameterSet *sps = pps ? state->spsTable[pps->spsId] : nullptr;
  if (!pps || !sps)
    return 1;
  if (uint32_t result = CheckSliceGroupParams(pps, sps))
    return result;
  if (state->activePpsId != kNoActivePps) {
    if (state->reallocationPending) {
      state->reallocationPending = 0;
      return AllocateSequenceStorage(state);
    }
    if (ppsId == state->activePpsId)
      return 0;
    if (pps->spsId == state->activeSpsId) {
      state->activePpsId = ppsId;
      state->activePps = pps;
      return 0;
    }
    if (!isIdr)
      return 1;
  }
  state->activePpsId = ppsId;
  state->activePps = pps;
  state->activeSpsId = pps->spsId;
  state->activeSps = sps;
  state->picSizeInMbs = sps->widthMbs * sps->heightMbs;
  state->currentPicture.widthMbs = sps->widthMbs;
  state->currentPicture.heightMbs = sps->heightMbs;
  state->reallocationPending = 1;
  return 0;
}

// After a redundant slice the records are counted instead of trusting decodedMbCount, each
// macroblock once however often it was decoded.
bool IsEndOfPicture(const DecoderState *state) {
  if (state->sliceHeader.redundantPicCnt == 0)
    return state->decodedMbCount == state->picSizeInMbs;
  uint32_t decoded = 0;
  for (uint32_t i = 0; i < state->picSizeInMbs; ++i)
    decoded += state->mbRecords[i].decodeCount != 0;
  return decoded == state->picSizeInMbs;
}

void ResetPictureMbs(DecoderState *state) {
  state->sliceId = 0;
  for (uint32_t i = 0; i < state->picSizeInMbs; ++i) {
    state->mbRecords[i].sliceId = 0;
    state->mbRecords[i].decodeCount = 0;
  }
  state->decodedMbCount = 0;
}

// Takes back macroblocks of a slice whose data failed, so that they count as missing. If
// lastIntraSliceMb is set, only the tail goes. With width 20, firstMbInSlice 0, lastIntraSliceMb
// 50 and all of them in this slice, n walks from 49 down to 30, where count reaches 20: 0 to 29
// are kept and dropping starts at 30.
void MarkSliceCorrupted(DecoderState *state, uint32_t firstMbInSlice) {
  const uint32_t width = state->activeSps->widthMbs;
  uint32_t start = firstMbInSlice;
  if (state->lastIntraSliceMb != 0) {
    uint32_t n = state->lastIntraSliceMb - 1;
    uint32_t count = 0;
    const uint32_t keep = width > 10 ? width : 10;
    while (n > firstMbInSlice) {
      if (state->mbRecords[n].sliceId == state->sliceId && ++count >= keep)
        break;
      --n;
    }
    start = n;
  }
  uint32_t mb = start;
  // Follows the slice group's order and stops at the first macroblock this slice does not hold, or
  // at the end of the group, shown by 0. A macroblock decoded twice only falls to a count of 1 and
  // stays in decodedMbCount.
  do {
    MacroblockRecord *r = &state->mbRecords[mb];
    if (r->sliceId != state->sliceId || r->decodeCount == 0)
      break;
    --r->decodeCount;
    if (r->decodeCount == 0 && state->decodedMbCount > 0)
      --state->decodedMbCount;
    mb = NextMbInSliceGroup(state->sliceGroupMap, state->picSizeInMbs, mb);
  } while (mb != 0);
}

uint32_t FinishPicture(DecoderState *state) {
  // Deblocking works from the macroblock records, so it must run before ResetPictureMbs clears
  // them.
  DeblockPicture(&state->currentPicture, state->mbRecords);
  ResetPictureMbs(state);
  // Without an accepted slice there is no header to take the picture order count and the marking
  // from, so both are left out.
  if (state->sliceAccepted) {
    const SliceHeader *h = &state->sliceHeader;
    const int32_t poc =
        DecodePicOrderCnt(&state->pocState, state->activeSps, h, &state->currentNal);
    MarkDecRefPic(&state->dpb, state->currentNal.nalRefIdc ? &h->marking : nullptr,
                  state->currentPicture.buffer, h->frameNum, poc, state->currentNal.idrPicFlag,
                  state->currentPictureId, state->concealedMbCount);
  }
  state->pictureStarted = 0;
  state->sliceAccepted = 0;
  return kStepPictureFinished;
}

// 0, 1 or kParamSetError; *boundary tells whether the unit starts a new access unit.
uint32_t CheckAccessUnitBoundary(const RbspReader *reader, const NalUnitHeader *nal,
                                 DecoderState *state, bool *boundary) {
  const uint32_t type = nal->nalUnitType;
  *boundary = false;
  // These types, parameter sets among them, end an open picture whatever they contain. The stored
  // fields stay as the last slice left them.
  if ((type >= 6 && type <= 11) || (type >= 13 && type <= 18)) {
    *boundary = true;
    return 0;
  }
  if (type != 1 && type != 5 && type != 20)
    return 0;
  if (state->firstUnit) {
    *boundary = true;
    state->firstUnit = 0;
  }
  uint32_t ppsId = 0;
  if (PeekPpsId(reader, nal, &ppsId))
    return 1;
  const PictureParameterSet *pps = state->ppsTable[ppsId];
  const SequenceParameterSet *sps = pps ? state->spsTable[pps->spsId] : nullptr;
  if (!sps)
    return kParamSetError;
  if (state->activeSps && type != 5 && pps->spsId != state->activeSpsId)
    return kParamSetError;
  BoundaryFields f;
  if (PeekBoundaryFields(reader, nal, sps, pps, &f))
    return 1;
  const NalUnitHeader &prev = state->previousNal;
  BoundaryFields &stored = state->previousFields;
  // Compares the slice with the one before it. A change of nalRefIdc counts only when one side is
  // 0: from 1 to 2 is still the same picture, from 0 to 1 is a new one.
  bool changed =
      (prev.nalRefIdc != nal->nalRefIdc && (prev.nalRefIdc == 0 || nal->nalRefIdc == 0)) ||
      ((prev.nalUnitType == 5) != (type == 5)) || f.frameNum != stored.frameNum;
  stored.frameNum = f.frameNum;
  if (nal->idrPicFlag) {
    // Two IDR pictures in a row can agree in frameNum, so idrPicId tells them apart.
    if (prev.nalUnitType == 5 && f.idrPicId != stored.idrPicId)
      changed = true;
    stored.idrPicId = f.idrPicId;
  }
  if (sps->pocType == 0) {
    changed |= f.pocLsb != stored.pocLsb;
    stored.pocLsb = f.pocLsb;
    if (pps->picOrderPresent) {
      changed |= f.deltaPocBottom != stored.deltaPocBottom;
      stored.deltaPocBottom = f.deltaPocBottom;
    }
  } else if (sps->pocType == 1 && !sps->deltaPicOrderAlwaysZero) {
    changed |= f.deltaPoc0 != stored.deltaPoc0;
    stored.deltaPoc0 = f.deltaPoc0;
    if (pps->picOrderPresent) {
      changed |= f.deltaPoc1 != stored.deltaPoc1;
      stored.deltaPoc1 = f.deltaPoc1;
    }
  }
  *boundary |= changed;
  state->previousNal = *nal;
  return 0;
}

// Finishes the picture that the unit just read interrupts; the unit is kept for the next call.
uint32_t FinishInterruptedPicture(DecoderState *state, uint32_t *consumed) {
  // Between the two passes of an activation the picture size is new while the macroblock records
  // and the DPB are still the old ones, so nothing may be concealed yet.
  if (state->reallocationPending)
    return kStepError;
  uint32_t pictureType = 0;
  if (state->sliceAccepted) {
    pictureType = state->sliceHeader.sliceType;
  } else {
    // No slice header got through, so the picture has no buffer or reference list yet. pictureType
    // stays 0, a P type, which lets ConcealPicture copy from a reference.
    state->currentPicture.buffer = AllocateDecodeBuffer(&state->dpb);
    InitRefPicList(&state->dpb);
  }
  if (!state->currentPicture.buffer)
    return kStepError;
  ConcealPicture(state, &state->currentPicture, pictureType);
  *consumed = 0;
  state->unitHeld = 1;
  return FinishPicture(state);
}

uint32_t DecodeParamSet(DecoderState *state, RbspReader *reader, uint32_t type) {
  if (type == 8) {
    PictureParameterSet pps;
    if (DecodePicParamSet(reader, &pps)) {
      FreePicParamSetArrays(&pps);
      return kStepError;
    }
    StorePicParamSet(state, &pps);
    return kStepUnitDone;
  }
  SequenceParameterSet sps;
  if (DecodeSeqParamSet(reader, &sps, &state->limits)) {
    FreeSeqParamSetArrays(&sps);
    return kStepError;
  }
  StoreSeqParamSet(state, &sps);
  return kStepUnitDone;
}

bool SameGeometry(const SequenceParameterSet *a, const SequenceParameterSet *b) {
  return a->widthMbs == b->widthMbs && a->heightMbs == b->heightMbs && a->dpbSize == b->dpbSize;
}

uint32_t DecodeSlice(DecoderState *state, RbspReader *reader, const NalUnitHeader *nal,
                     uint32_t pictureId, uint32_t *consumed) {
  // Set before anything can fail, so a picture whose slices are all damaged is still concealed at
  // the next boundary. It also stays set while the unit is held for a new sequence, so the second
  // run is not taken for the start of another picture.
  state->pictureStarted = 1;
  const bool pictureStart = state->sliceAccepted == 0;
  if (pictureStart) {
    state->concealedMbCount = 0;
    state->currentPictureId = pictureId;
    uint32_t ppsId = 0;
    if (PeekPpsId(reader, nal, &ppsId))
      return kStepError;
    const uint32_t spsBefore = state->activeSpsId;
    const uint32_t result = ActivateParamSets(state, ppsId, nal->idrPicFlag);
    if (result) {
      DeactivateParamSets(state);
      return result == kOutOfMemory ? kStepOutOfMemory : kStepParamSetError;
    }
    // The new sequence is reported before any storage changes, so the old pictures are still in
    // the DPB and can be flushed for output.
    if (state->activeSpsId != spsBefore) {
      *consumed = 0;
      state->unitHeld = 1;
      const SequenceParameterSet *previous =
          state->previousSpsId < 32 ? state->spsTable[state->previousSpsId] : nullptr;
      uint32_t noOutputOfPriorPics = 1;
      const bool flush = nal->idrPicFlag &&
                         PeekNoOutputOfPriorPics(reader, nal, state->activeSps, state->activePps,
                                                 &noOutputOfPriorPics) == 0 &&
                         noOutputOfPriorPics == 0 && !state->dpb.noReordering && previous &&
                         spsBefore != kNoActiveSps && SameGeometry(previous, state->activeSps);
      if (flush)
        FlushDpb(&state->dpb);
      else
        state->dpb.flushed = 0;
      state->previousSpsId = state->activeSpsId;
      return kStepNewSequence;
    }
  }
  if (state->reallocationPending)
    return kStepError;
  const SequenceParameterSet *sps = state->activeSps;
  const PictureParameterSet *pps = state->activePps;
  if (!sps || !pps || state->activePpsId >= kNoActivePps)
    return kStepParamSetError;
  NalUnitHeader header = *nal;
  // Parses into pendingSliceHeader, so a bad header leaves sliceHeader, which concealment and
  // FinishPicture read, at the last good slice.
  if (DecodeSliceHeader(reader, &state->pendingSliceHeader, sps, pps, &header))
    return kStepError;
  const SliceHeader *pending = &state->pendingSliceHeader;
  if (pictureStart) {
    if (!header.idrPicFlag && FillFrameNumGap(&state->dpb, pending->frameNum, header.nalRefIdc != 0,
                                              sps->gapsInFrameNumAllowed))
      return kStepError;
    state->currentPicture.buffer = AllocateDecodeBuffer(&state->dpb);
    if (!state->currentPicture.buffer)
      return kStepError;
    // Base-mode macroblocks take the samples already in the buffer as their prediction.
    if (nal->nalUnitType == 20 && state->baseLayer && pending->interLayerPrediction &&
        IsISlice(pending->sliceType))
      UpsampleBaseLayerPicture(*state->baseLayer, *sps, state->currentPicture);
  }
  state->sliceHeader = *pending;
  // From here on a failure leaves the picture open: later slices can still add to it, and the next
  // boundary conceals what is missing.
  state->sliceAccepted = 1;
  if (pictureStart)
    state->currentNal = header;
  const SliceHeader *h = &state->sliceHeader;
  BuildSliceGroupMap(state->sliceGroupMap, pps, h->sliceGroupChangeCycle, sps->widthMbs,
                     sps->heightMbs);
  if (ReorderRefPicList(&state->dpb, &h->listModification, h->frameNum, h->numRefIdxActive))
    return kStepError;
  if (DecodeSliceData(reader, state, &state->currentPicture, h, &state->meanQp, &state->maxQp)) {
    MarkSliceCorrupted(state, h->firstMbInSlice);
    return kStepError;
  }
  return IsEndOfPicture(state) ? FinishPicture(state) : kStepUnitDone;
}

uint32_t ExtractOrReuse(DecoderState *state, uint8_t *data, uint32_t size, RbspReader *reader,
                        uint32_t *consumed) {
  // The size test comes before memcmp and keeps it inside data. unitHeld is cleared just below on
  // every call, so a held unit serves only the very next one.
  const bool reuse = state->unitHeld && data == state->heldInput && size >= state->heldConsumed &&
                     memcmp(data, state->heldBytes, state->heldConsumed) == 0;
  state->unitHeld = 0;
  if (reuse) {
    *reader = state->heldReader;
    *consumed = state->heldConsumed;
    return 0;
  }
  if (ExtractNalUnit(data, size, reader, consumed))
    return 1;
  // Each unit is copied, because whether it will be held is known only after decoding. The buffer
  // grows but never shrinks, and a failed realloc leaves the old block in heldBytes.
  if (*consumed > state->heldCapacity) {
    uint8_t *bytes = static_cast<uint8_t *>(realloc(state->heldBytes, *consumed));
    if (!bytes) {
      state->heldInput = nullptr;
      return 0; // the unit cannot be held: it is decoded now or lost, never misread
    }
    state->heldBytes = bytes;
    state->heldCapacity = *consumed;
  }
  memcpy(state->heldBytes, data, *consumed);
  state->heldInput = data;
  state->heldConsumed = *consumed;
  state->heldReader = *reader;
  return 0;
}

uint32_t InitLayerState(DecoderState *state, int32_t noOutputReordering) {
  ResetDecoderState(state);
  state->mbScratch = static_cast<ParsedMacroblock *>(calloc(1, sizeof(ParsedMacroblock)));
  if (!state->mbScratch)
    return 1;
  state->noOutputReordering = noOutputReordering;
  return 0;
}

// The step after extraction: picture boundaries, parameter sets and slices.
uint32_t DecodeUnit(DecoderState *state, RbspReader *reader, const NalUnitHeader &nal,
                    uint32_t pictureId, uint32_t *consumed) {
  bool boundary = false;
  if (uint32_t result = CheckAccessUnitBoundary(reader, &nal, state, &boundary))
    return result == kParamSetError ? kStepParamSetError : kStepError;
  // CheckAccessUnitBoundary has already stored the fields of a held unit, so on its second run it
  // sees no change. The closed picture then marks the boundary, and sliceAccepted is cleared for
  // the new one.
  if (!state->pictureStarted)
    boundary = true;
  if (boundary) {
    if (state->pictureStarted && state->activeSps)
      return FinishInterruptedPicture(state, consumed);
    state->sliceAccepted = 0;
  }
  switch (nal.nalUnitType) {
  case 7:
  case 15:
  case 8:
    return DecodeParamSet(state, reader, nal.nalUnitType);
  case 1:
  case 5:
  case 20:
    return DecodeSlice(state, reader, &nal, pictureId, consumed);
  default:
    return kStepUnitDone;
  }
}

// Runs a unit already extracted for the enhancement layer on the base layer's state, again
// while that state holds it (a picture it finished, a new sequence), so the caller is never
// asked for it twice. Its pictures finish silently: only the enhancement layer is shown.
uint32_t DecodeOnBaseLayer(DecoderState *base, const RbspReader &reader, const NalUnitHeader &nal,
                           uint32_t pictureId) {
  constexpr int kMaxRuns = 4; // a finished picture, a new sequence, then the unit itself
  for (int run = 0; run < kMaxRuns; ++run) {
    // DecodeUnit advances the reader it gets, so each run needs a fresh copy.
    RbspReader unit = reader;
    uint32_t consumed = 0;
    base->unitHeld = 0;
    const uint32_t step = DecodeUnit(base, &unit, nal, pictureId, &consumed);
    if (!base->unitHeld) {
      if (step == kStepOutOfMemory)
        return step;
      // A finished base picture is reported as a plain finished unit, so the caller does not take
      // it for a picture to show.
      return step == kStepUnitDone || step == kStepPictureFinished ? kStepUnitDone : kStepError;
    }
  }
  base->unitHeld = 0;
  return kStepError;
}

bool ForBaseLayerOnly(const DecoderState *state, uint32_t type) {
  return state->scalable && state->baseLayer && (type == 1 || type == 5 || type == 7);
}

} // namespace

uint32_t InitDecoderState(DecoderState *state, int32_t noOutputReordering) {
  if (InitLayerState(state, noOutputReordering))
    return 1;
  state->baseLayer = static_cast<DecoderState *>(calloc(1, sizeof(DecoderState)));
  if (!state->baseLayer)
    return 1;
  // The base layer's pictures are never shown, so they need no reordering.
  return InitLayerState(state->baseLayer, 1);
}

// InitLayerState leaves the base layer's own baseLayer null, so the recursion ends one level down.
// activeSps and activePps point into the tables and need no free of their own. The memory of
// *state stays with the caller.
void FreeDecoderState(DecoderState *state) {
  if (state->baseLayer) {
    FreeDecoderState(state->baseLayer);
    free(state->baseLayer);
  }
  for (SequenceParameterSet *sps : state->spsTable)
    FreeSps(sps);
  for (PictureParameterSet *pps : state->ppsTable)
    FreePps(pps);
  free(state->mbScratch);
  free(state->mbRecords);
  free(state->sliceGroupMap);
  free(state->heldBytes);
  FreeDpb(&state->dpb);
  ResetDecoderState(state);
}

bool HasUsableParamSets(const DecoderState *state) {
  for (const PictureParameterSet *pps : state->ppsTable) {
    const SequenceParameterSet *sps = pps ? state->spsTable[pps->spsId] : nullptr;
    if (sps && CheckSliceGroupParams(pps, sps) == 0)
      return true;
  }
  return false;
}

uint32_t DecodeNalUnit(DecoderState *state, uint8_t *data, uint32_t size, uint32_t pictureId,
                       uint32_t *consumed) {
  RbspReader reader;
  if (ExtractOrReuse(state, data, size, &reader, consumed))
    return kStepError;
  NalUnitHeader nal;
  if (DecodeNalUnitHeader(&reader, &nal))
    return kStepError;
  const uint32_t type = nal.nalUnitType;
  if (ForBaseLayerOnly(state, type))
    return DecodeOnBaseLayer(state->baseLayer, reader, nal, pictureId);
  const RbspReader unit = reader;
  const uint32_t step = DecodeUnit(state, &reader, nal, pictureId, consumed);
  // A held unit comes back with the next call. Returning here means the base layer gets it once,
  // when this state is done with it.
  if (state->unitHeld)
    return step;
  // Before a subset SPS arrives, each SPS goes to both states, so the base layer already has it if
  // the stream turns out to be scalable. Afterwards ForBaseLayerOnly diverts type 7 earlier and
  // only PPS come through here.
  if (state->baseLayer && (type == 7 || type == 8))
    DecodeOnBaseLayer(state->baseLayer, unit, nal, pictureId);
  if (type == 15 && step == kStepUnitDone)
    state->scalable = 1;
  return step;
}
