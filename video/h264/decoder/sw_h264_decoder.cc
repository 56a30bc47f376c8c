/*
 * Wraps the decoder state in a C-style API that takes a byte stream in and hands out stream
 * information and pictures. Decoding consumes NAL units until a picture is finished, a new
 * sequence starts, an error stops it or the input runs out, and reports where it stopped so that
 * the caller can resume from there. Finished pictures wait in the decoded picture buffer inside
 * the instance, from which a separate call takes them one at a time. The instance must be created
 * first and released last.
 */
#include "video/h264/decoder/sw_h264_decoder.h"

#include <cstdlib>
#include <cstring>

#include "video/h264/decoder/decoder_state.h"
#include "video/h264/decoder/intra_prediction.h"
#include "video/h264/dsp/kernel_selector.h"

struct SwH264DecoderInstance {
  uint32_t apiState; // 0 not initialised, 1 ready, 2 new sequence pending
  DecoderState state;
};

namespace {

constexpr uint32_t kApiReady = 1;
constexpr uint32_t kApiSequencePending = 2;

// Gives 1:1 when the stream carries no ratio and 0:0 when it carries one that is unspecified or
// unknown. Index 2 yields 12:11, index 14 yields 0:0, and 255 takes the explicit pair, unless
// either half is zero.
void AspectRatio(const SequenceParameterSet *sps, uint32_t *width, uint32_t *height) {
  static const uint32_t kRatios[14][2] = {{0, 0},   {1, 1},   {12, 11}, {10, 11}, {16, 11},
                                          {40, 33}, {24, 11}, {20, 11}, {32, 11}, {80, 33},
                                          {18, 11}, {15, 11}, {64, 33}, {160, 99}};
  *width = *height = 1;
  if (!sps->vui || !sps->vui->aspectRatioInfoPresent)
    return;
  const uint32_t idc = sps->vui->aspectRatioIdc;
  if (idc < 14) {
    *width = kRatios[idc][0];
    *height = kRatios[idc][1];
  } else if (idc == 255 && sps->vui->sarWidth && sps->vui->sarHeight) {
    *width = sps->vui->sarWidth;
    *height = sps->vui->sarHeight;
  } else {
    *width = *height = 0;
  }
}

} // namespace

int32_t SwH264DecoderInit(SwH264DecoderInstance **instance, int32_t noOutputReordering,
                          int32_t /*ignoredFlag*/) {
  SwH264SelectCpuKernels();
  if (!instance)
    return kSwH264ParamError;
  // Zeroed memory keeps apiState at 0 until the state is set up, and lets the failure path below
  // free a partly built state. The caller's pointer is written only on success.
  SwH264DecoderInstance *created =
      static_cast<SwH264DecoderInstance *>(calloc(1, sizeof(SwH264DecoderInstance)));
  if (!created)
    return kSwH264OutOfMemory;
  SetIntraRoutines();
  if (InitDecoderState(&created->state, noOutputReordering)) {
    FreeDecoderState(&created->state);
    free(created);
    return kSwH264OutOfMemory;
  }
  created->apiState = kApiReady;
  *instance = created;
  return 0;
}

int32_t SwH264DecoderDecode(SwH264DecoderInstance *instance, const SwH264DecodeInput *input,
                            SwH264DecodeOutput *output) {
  if (!input || !output || !input->data || input->size == 0)
    return kSwH264ParamError;
  if (!instance || instance->apiState == 0)
    return kSwH264NotInitialised;
  DecoderState *state = &instance->state;
  output->next = nullptr;
  state->concealFromReference = input->concealFromReference;
  uint8_t *current = input->data;
  uint32_t remaining = input->size;
  for (;;) {
    uint32_t step;
    uint32_t consumed = 0;
    // The previous call already met the new sequence but returned waiting pictures first. This
    // call therefore reports the sequence without parsing, consuming nothing, so next equals the
    // data passed in.
    if (instance->apiState == kApiSequencePending) {
      instance->apiState = kApiReady;
      step = kStepNewSequence;
    } else {
      step = DecodeNalUnit(state, current, remaining, input->pictureId, &consumed);
    }
    // The clamp keeps the unsigned remaining from wrapping and current from passing the end of the
    // input.
    if (consumed > remaining)
      consumed = remaining;
    current += consumed;
    remaining -= consumed;
    output->next = current;
    switch (step) {
    case kStepPictureFinished:
      return remaining ? kSwH264PictureReadyInputLeft : kSwH264PictureReady;
    case kStepNewSequence:
      // Pictures of the ended sequence go out before the new one is announced. Clearing flushed
      // makes the pending pass skip this branch, so the caller sees 3 and then 4.
      if (state->dpb.flushed && state->dpb.outputIndex < state->dpb.outputCount) {
        state->dpb.flushed = 0;
        instance->apiState = kApiSequencePending;
        return kSwH264PictureReadyInputLeft;
      }
      return kSwH264NewSequence;
    // A bad parameter set does not stop the call while input is left. At the end it counts as a
    // stream error only if no usable sets are held.
    case kStepParamSetError:
      if (remaining)
        continue;
      return HasUsableParamSets(state) ? kSwH264NoPicture : kSwH264StreamError;
    case kStepOutOfMemory:
      return kSwH264OutOfMemory;
    default:
      if (remaining)
        continue;
      return kSwH264NoPicture;
    }
  }
}

int32_t SwH264DecoderGetInfo(SwH264DecoderInstance *instance, SwH264StreamInfo *info) {
  if (!instance || !info)
    return kSwH264ParamError;
  const DecoderState *state = &instance->state;
  const SequenceParameterSet *sps = state->activeSps;
  if (!sps || !state->activePps || state->activeSpsId >= kNoActiveSps)
    return kSwH264NoSequence;
  // Zeroing first leaves the crop rectangle at 0 when the sequence has no cropping.
  memset(info, 0, sizeof(*info));
  info->profile = sps->profileIdc;
  info->width = sps->widthMbs * 16;
  info->height = sps->heightMbs * 16;
  const VuiParameters *vui = sps->vui;
  info->fullRange = vui && vui->videoSignalTypePresent && vui->videoFullRange ? 1 : 0;
  // 2 is the standard's code for unspecified matrix coefficients.
  info->matrixCoefficients = vui && vui->videoSignalTypePresent && vui->colourDescriptionPresent
                                 ? vui->matrixCoefficients
                                 : 2;
  AspectRatio(sps, &info->sarWidth, &info->sarHeight);
  info->cropped = sps->frameCropping;
  if (sps->frameCropping) {
    info->cropLeft = 2 * sps->cropLeft;
    // Crop offsets count chroma samples, two luma samples each in 4:2:0. With 4 macroblocks across
    // and cropRight 3, the width is 2 * (32 - 3) = 58.
    info->cropWidth = 2 * (8 * sps->widthMbs - sps->cropLeft - sps->cropRight);
    info->cropTop = 2 * sps->cropTop;
    info->cropHeight = 2 * (8 * sps->heightMbs - sps->cropTop - sps->cropBottom);
  }
  info->meanQp = state->meanQp;
  info->maxQp = state->maxQp;
  return 0;
}

int32_t SwH264DecoderNextPicture(SwH264DecoderInstance *instance, SwH264OutputPicture *picture,
                                 int32_t flush) {
  if (!instance || !picture)
    return kSwH264ParamError;
  DecodedPictureBuffer *dpb = &instance->state.dpb;
  if (flush)
    FlushDpb(dpb);
  const OutputQueueEntry *entry = NextQueuedPicture(dpb);
  if (!entry)
    return 0;
  // Hands over the pointer, not a copy of the samples.
  picture->planes = entry->planes;
  picture->pictureId = entry->pictureId;
  picture->isIdr = entry->isIdr;
  picture->concealedMbs = entry->concealedMbs;
  picture->width = entry->width;
  picture->height = entry->height;
  return 2;
}

void SwH264DecoderRelease(SwH264DecoderInstance *instance) {
  if (!instance)
    return;
  FreeDecoderState(&instance->state);
  free(instance);
}

int32_t SwH264DecoderSetLimits(SwH264DecoderInstance *instance, uint32_t maxFrameMbs,
                               uint32_t maxDpbMbs) {
  if (!instance || maxFrameMbs == 0 || maxDpbMbs == 0)
    return kSwH264ParamError;
  instance->state.limits = {maxFrameMbs, maxDpbMbs};
  // The base layer's state holds its own copy of the limits, so both must change together.
  if (instance->state.baseLayer)
    instance->state.baseLayer->limits = instance->state.limits;
  return 0;
}

void SwH264DecoderMemcpy(void *destination, const void *source, uint32_t count) {
  memcpy(destination, source, size_t{count});
}

void SwH264DecoderMemset(void *destination, int32_t value, uint32_t count) {
  memset(destination, value, size_t{count});
}
