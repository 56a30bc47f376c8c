// The decoder's whole state below the API and its step, DecodeNalUnit: takes the next NAL unit,
// finds picture boundaries, activates parameter sets, hands slices to the macroblock level and
// finishes pictures. Decoder thread only (the caller's).
#ifndef VIDEO_H264_DECODER_DECODER_STATE_H_
#define VIDEO_H264_DECODER_DECODER_STATE_H_

#include <cstdint>

#include "video/h264/decoder/decoded_picture_buffer.h"
#include "video/h264/decoder/macroblock_record.h"
#include "video/h264/decoder/nal_unit.h"
#include "video/h264/decoder/parameter_sets.h"
#include "video/h264/decoder/pic_order_cnt.h"
#include "video/h264/decoder/rbsp_reader.h"
#include "video/h264/decoder/slice_header.h"

constexpr uint32_t kNoActiveSps = 32;
constexpr uint32_t kReplacedSps = 33;
constexpr uint32_t kNoActivePps = 256;
constexpr uint32_t kReplacedPps = 257;

// Step results of DecodeNalUnit.
enum NalStepResult : uint32_t {
  kStepUnitDone = 0,
  kStepPictureFinished = 1,
  kStepNewSequence = 2,
  kStepError = 3,
  kStepParamSetError = 4,
  kStepOutOfMemory = 5,
};

struct DecoderState {
  uint32_t previousSpsId;
  uint32_t activePpsId;
  uint32_t activeSpsId;
  PictureParameterSet *activePps;
  SequenceParameterSet *activeSps;
  SequenceParameterSet *spsTable[32];
  PictureParameterSet *ppsTable[256];
  uint32_t *sliceGroupMap;
  uint32_t picSizeInMbs;
  int32_t pictureStarted;
  int32_t sliceAccepted;
  uint32_t sliceId;
  uint32_t decodedMbCount;
  uint32_t lastIntraSliceMb;
  uint32_t concealedMbCount;
  uint32_t currentPictureId;
  MacroblockRecord *mbRecords;
  int32_t noOutputReordering;
  DecodedPictureBuffer dpb;
  PocState pocState;
  NalUnitHeader previousNal;
  BoundaryFields previousFields;
  int32_t firstUnit;
  CurrentPicture currentPicture;
  NalUnitHeader currentNal;
  SliceHeader sliceHeader;
  SliceHeader pendingSliceHeader;
  // A unit that was extracted (its bytes rewritten) and must be decoded again by the next call.
  int32_t unitHeld;
  const uint8_t *heldInput;
  uint32_t heldConsumed;
  // The held unit's bytes as extraction left them: a caller that put new bytes at the same
  // address gets those decoded, not the old unit.
  uint8_t *heldBytes;
  uint32_t heldCapacity;
  RbspReader heldReader;
  ParsedMacroblock *mbScratch;
  int32_t reallocationPending;
  int32_t concealFromReference;
  int32_t meanQp;
  int32_t maxQp;
  DecoderLimits limits;
  // Two-layer streams: set once a subset SPS arrived. From then on the base layer's slices and
  // SPS go to `baseLayer` (owned; PPS go to both), the type 20 slices stay here.
  int32_t scalable;
  DecoderState *baseLayer;
};

// 0, or 1 when the scratch record cannot be allocated.
uint32_t InitDecoderState(DecoderState *state, int32_t noOutputReordering);
void FreeDecoderState(DecoderState *state);
uint32_t DecodeNalUnit(DecoderState *state, uint8_t *data, uint32_t size, uint32_t pictureId,
                       uint32_t *consumed);
bool HasUsableParamSets(const DecoderState *state);

#endif // VIDEO_H264_DECODER_DECODER_STATE_H_
