/*
 * Sizes, sets up and drives a one- or two-layer encoder inside memory the caller owns. The size
 * query validates a configuration, and the set-up then carves the persistent block into a layer
 * record followed by its pictures, with a second record behind them for a base layer. A frame call
 * resolves the frame type into a reference and a storage slot, refuses what it cannot code, points
 * the records at the scratch block and the input, and hands them to SwH264EncodePicture, base
 * layer first. The records are saved before they change and restored when coding fails or the
 * output overflows. The reconstruction functions later read the planes that the last coded picture
 * left behind.
 */
#include "video/h264/encoder/sw_h264_encoder.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "video/h264/dsp/kernel_selector.h"
#include "video/h264/encoder/sw_h264_encoder_inspect.h"
#include "video/h264/encoder/sw_h264_headers.h"
#include "video/h264/encoder/sw_h264_layer.h"
#include "video/h264/encoder/sw_h264_picture.h"
#include "video/h264/encoder/sw_h264_preprocess.h"

namespace {

constexpr int32_t kMaxThreads = 4;

// Rounds down, so callers add their slack first: 47 becomes 32.
size_t Align16(size_t v) { return v & ~size_t{15}; }

// Leaves out slot 0, which every encoder has and the size query adds as one more picture. The
// conditions must match those under which InitLayer places pictures, or the block comes out too
// small.
int32_t PictureCount(const SwH264EncoderConfig &c) {
  return static_cast<int32_t>(c.copy_input) + (c.denoise ? 1 : 0) + c.long_term_slots;
}

// A macroblock takes 256 luma and 2 * 64 chroma bytes, and the margin adds one macroblock on each
// side. An 80x64 picture is 5 by 4 macroblocks, so 384 * 7 * 6 = 16128 bytes.
size_t PictureBytes(int32_t mbw, int32_t mbh) {
  return 384 * static_cast<size_t>(mbw + 2) * static_cast<size_t>(mbh + 2);
}

// Places a picture with margins at `memory` and returns the first byte after it.
uint8_t *PlacePicture(uint8_t *memory, int32_t mbw, int32_t mbh, uint8_t *planes[3]) {
  const int32_t luma_stride = 16 * (mbw + 2), chroma_stride = 8 * (mbw + 2);
  // Points past the top and left margin, so coordinates down to -16 still lie in this picture. At
  // 11 macroblocks across the stride is 208 and the offset 16 * 208 + 16 = 3344. The chroma planes
  // do the same with 8.
  planes[0] = memory + 16 * luma_stride + 16;
  uint8_t *chroma = memory + static_cast<size_t>(luma_stride) * 16 * (mbh + 2);
  const size_t chroma_size = static_cast<size_t>(chroma_stride) * 8 * (mbh + 2);
  planes[1] = chroma + 8 * chroma_stride + 8;
  planes[2] = chroma + chroma_size + 8 * chroma_stride + 8;
  return chroma + 2 * chroma_size;
}

// A ref_slot of -1 means no prediction from another picture, and a store_slot of -1 means the
// picture is not kept.
struct Resolved {
  int32_t frame_type;
  int32_t ref_slot;
  int32_t store_slot;
};

Resolved ResolveFrameType(const SwH264Layer &layer, const SwH264FrameParams &params) {
  const int32_t last = layer.last_stored_slot;
  // An IDR picture goes to long-term slot 1 when there is one. Types 3 and 4 predict from that
  // slot, so they have a reference as soon as the first IDR picture is coded.
  const int32_t idr_store = layer.config.long_term_slots > 0 ? 1 : 0;
  int32_t type = params.frame_type;
  if (type == kSwH264FrameAuto)
    type = layer.frame_counter == 0 ? kSwH264FrameIdr : kSwH264FrameP;
  switch (type) {
  case kSwH264FrameNonReference:
    return {type, last, -1};
  case kSwH264FrameP:
    return {type, last, 0};
  case kSwH264FrameRecover:
    return {type, 1, 0};
  case kSwH264FrameRefreshLongTerm:
    return {type, 1, 1};
  case kSwH264FrameIdr:
    return {type, -1, idr_store};
  case kSwH264FrameExplicit: {
    // Slot 0 cannot be named directly here, since 0 selects whichever slot was stored last. A
    // negative slot turns the picture into an IDR picture, and then the caller's store_slot is
    // ignored in favour of idr_store.
    const int32_t ref = params.ref_slot == 0 ? last : params.ref_slot;
    if (ref < 0)
      return {kSwH264FrameIdr, -1, idr_store};
    return {type, ref, params.store_slot};
  }
  default:
    // Reached by kSwH264FrameIntra and by unknown values: an intra picture that is not IDR, kept
    // in slot 0.
    return {type, -1, 0};
  }
}

} // namespace

int32_t SwH264EncoderQuerySizes(const SwH264EncoderConfig *config, size_t *persistent_size,
                                size_t *scratch_size) {
  if (!config || !persistent_size || !scratch_size)
    return kSwH264EncoderMissingArgument;
  const SwH264EncoderConfig &c = *config;
  // The order of the checks decides which code a configuration with several problems gets.
  // copy_input must be 0 or 1 because PictureCount adds it as a number.
  if (c.key_interval < 0 || c.buffer_bytes < 0 || c.width < 1 || c.height < 1 ||
      c.buffer_overflow_allowed > 1 || c.filler > 1 || c.mb_rate_control > 1 || c.copy_input > 1 ||
      c.long_term_slots < 0 || c.long_term_slots > 8)
    return kSwH264EncoderOutOfRange;
  // More slices than the scratch block has areas for, or slices without a pool to run them.
  if (c.thread_count < 0 || c.thread_count > kMaxThreads ||
      (c.thread_count >= 2 && (!c.pool || !c.run_jobs)))
    return kSwH264EncoderOutOfRange;
  if (c.layer_count != 1 && c.layer_count != 2)
    return kSwH264EncoderOutOfRange;
  if ((c.width & 1) || (c.height & 1))
    return kSwH264EncoderOddSize;
  // Without the copy the reconstruction goes into the caller's planes in whole macroblocks, which
  // would run past the edge of a picture with a partial one.
  if (((c.width & 15) || (c.height & 15)) && !c.copy_input)
    return kSwH264EncoderNotMultipleOf16;
  const int32_t mbw = (c.width + 15) / 16, mbh = (c.height + 15) / 16;
  // The extra picture is slot 0.
  const size_t pictures = PictureBytes(mbw, mbh) * static_cast<size_t>(PictureCount(c) + 1);
  const size_t s = Align16(pictures + 16 + 14) + 1248;
  // Larger than s by a picture without margins, 384 bytes per macroblock, which is what InitLayer
  // sets aside for the base layer's input.
  const size_t e =
      Align16(Align16(pictures + 31) + 384 * static_cast<size_t>(mbw) * mbh + 14) + 1248;
  *persistent_size = s + static_cast<size_t>(c.layer_count) * e;
  *scratch_size = 5 * SwH264ScratchAreaSize(mbw, mbh) * static_cast<size_t>(1 + c.layer_count);
  return kSwH264EncoderOk;
}

namespace {

// The vertical vector range of a level (ITU-T H.264 Table A-1) in quarter samples, less the
// three quarters a refinement may add to a full-sample vector.
int32_t VerticalMvRange(int32_t level_idc) {
  const int32_t samples = level_idc <= 10   ? 64
                          : level_idc <= 20 ? 128
                          : level_idc <= 30 ? 256
                                            : 512;
  // For level 20 the standard allows up to 127.75 samples, or 511 quarters; less 3 that is 508 = 4
  // * 128 - 4.
  return 4 * samples - 4;
}

// Sets up one layer at `memory`; returns the first byte after its pictures.
uint8_t *InitLayer(uint8_t *memory, const SwH264EncoderConfig &config, bool base) {
  SwH264Layer *layer = reinterpret_cast<SwH264Layer *>(memory);
  // The zeros carry meaning: pic_init_qp 0 says that no IDR picture has been coded, frame_counter
  // 0 makes automatic typing start with one, and a null base_layer means a single layer.
  memset(layer, 0, sizeof(*layer));
  layer->config = config;
  const int32_t mbw = (config.width + 15) / 16, mbh = (config.height + 15) / 16;
  layer->mbw = mbw;
  layer->mbh = mbh;
  layer->mb_count = mbw * mbh;
  layer->partial_mb = (config.width & 15) || (config.height & 15);
  // Minimum x and y, then maximum x and y, with 64 units per macroblock. For 11 by 9 macroblocks
  // the maxima are 696 and 568, and the refinement bounds, 16 tighter on every side, run from -40
  // to 680 and 552.
  const int32_t search[4] = {-56, -56, 64 * mbw - 8, 64 * mbh - 8};
  for (int i = 0; i < 4; ++i) {
    layer->search_bounds[i] = search[i];
    layer->refine_bounds[i] = search[i] + (i < 2 ? 16 : -16);
  }
  // The level is chosen from the record itself, so the configuration and macroblock counts are
  // filled in before this call.
  layer->vertical_mv_range = VerticalMvRange(SwH264ChooseLevel(layer));
  memory += (sizeof(SwH264Layer) + 15) & ~size_t{15};
  memory = PlacePicture(memory, mbw, mbh, layer->slots[0]);
  if (config.denoise)
    memory = PlacePicture(memory, mbw, mbh, layer->denoised);
  if (config.copy_input)
    memory = PlacePicture(memory, mbw, mbh, layer->copy);
  for (int32_t slot = 1; slot <= config.long_term_slots; ++slot)
    memory = PlacePicture(memory, mbw, mbh, layer->slots[slot]);
  layer->slot_stride[0] = 16 * (mbw + 2);
  layer->slot_stride[1] = layer->slot_stride[2] = 8 * (mbw + 2);
  // With the copy, the reconstruction target is fixed here for good. Otherwise SwH264EncodeFrame
  // sets it from the caller's planes for each picture.
  if (config.copy_input)
    for (int p = 0; p < 3; ++p) {
      layer->current.plane[p] = layer->copy[p];
      layer->current.stride[p] = layer->slot_stride[p];
    }
  if (base) {
    // Its input picture, whole macroblocks without margins, is also its current picture.
    const size_t luma = 256 * static_cast<size_t>(mbw) * mbh;
    layer->base_input[0] = memory;
    layer->base_input[1] = memory + luma;
    layer->base_input[2] = memory + luma + luma / 4;
    for (int p = 0; p < 3; ++p) {
      layer->current.plane[p] = layer->base_input[p];
      layer->current.stride[p] = p ? 8 * mbw : 16 * mbw;
    }
    memory += luma * 3 / 2;
  }
  // Rounded up so that a second layer record can start on a 16-byte boundary.
  return reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(memory) + 15) & ~uintptr_t{15});
}

SwH264EncoderConfig BaseConfig(const SwH264EncoderConfig &c) {
  SwH264EncoderConfig base = c;
  // Halves and rounds up to even, as chroma needs: 176 gives 88, and 90 gives 45, then 46.
  base.width = c.width / 2 + ((c.width / 2) & 1);
  base.height = c.height / 2 + ((c.height / 2) & 1);
  base.buffer_bytes = c.buffer_bytes * 4;
  // The base layer needs no copy even at a size that is not a multiple of 16, because its input
  // area already holds whole macroblocks.
  base.copy_input = 0;
  base.denoise = 0;
  return base;
}

} // namespace

int32_t SwH264EncoderInit(void *persistent, const SwH264EncoderConfig *config) {
  // The decoder's operations the encoder calls give the same output at every level, so take the
  // fastest this processor runs (until a selection ran, the dispatch holds the plain C level).
  SwH264SelectCpuKernels();
  uint8_t *memory = static_cast<uint8_t *>(persistent);
  uint8_t *after = InitLayer(memory, *config, false);
  if (config->layer_count == 2) {
    SwH264Layer *layer = reinterpret_cast<SwH264Layer *>(memory);
    // This pointer and the plane pointers are absolute addresses into the block, so the block must
    // not be moved after this call.
    layer->base_layer = reinterpret_cast<SwH264Layer *>(after);
    InitLayer(after, BaseConfig(*config), true);
  }
  return kSwH264EncoderOk;
}

int32_t SwH264EncodeFrame(void *persistent, void *scratch, const SwH264FrameParams *params,
                          const SwH264Picture *picture, const uint8_t **nal, int32_t *nal_length) {
  SwH264Layer *layer = static_cast<SwH264Layer *>(persistent);
  // The stored parameters are those of the last picture that was coded, since a refused one does
  // not leave its own behind.
  SwH264FrameParams in_force = params ? *params : layer->params;
  // A qp_max of 0 counts as not set. With both limits 0 the range in force is 10 to 51.
  if (in_force.qp_max == 0 || in_force.qp_max > 51)
    in_force.qp_max = 51;
  in_force.qp_min = std::max(in_force.qp_min, 10);
  const Resolved resolved = ResolveFrameType(*layer, in_force);
  // Types 3 and 4 resolve to slot 1 whatever the configuration, so without long-term slots the
  // check below refuses them. An IDR picture skips that check, as its slot is derived from the
  // configuration.
  const int32_t r = resolved.ref_slot, s = resolved.store_slot;
  const int32_t slots = layer->config.long_term_slots;
  // Checked before anything changes, so a refused picture leaves the encoder as it was.
  if (resolved.frame_type != kSwH264FrameIdr &&
      (layer->pic_init_qp == 0 || r > slots || s > slots || r > 8 || s < -1))
    return kSwH264EncoderCannotCode;
  // A long-term slot that holds no picture since the last IDR picture: the decoder has no
  // picture to refer to.
  if (r > 0 && !layer->long_term_valid[r])
    return kSwH264EncoderCannotCode;

  SwH264Layer *base = layer->base_layer;
  // Taken after the last refusal and before the first write, so the failure path can put both
  // records back.
  const SwH264Layer saved = *layer;
  SwH264Layer saved_base;
  if (base)
    saved_base = *base;
  // Must precede the base layer's set-up, which takes its output area and columns from this
  // record.
  SwH264PlaceScratch(layer, static_cast<uint8_t *>(scratch));
  layer->params = in_force;
  layer->deblocking_disabled = in_force.speed == 8 || in_force.speed == 10;
  for (int p = 0; p < 3; ++p) {
    layer->source.plane[p] = picture->planes[p];
    layer->source.stride[p] = picture->strides[p];
    if (!layer->config.copy_input) {
      layer->current.plane[p] = picture->planes[p];
      layer->current.stride[p] = picture->strides[p];
    }
  }
  // Only speeds 0 and 1 denoise. The filtered planes become the source, while the reconstruction
  // target stays as set above.
  if (layer->config.denoise && in_force.speed < 2) {
    for (int p = 0; p < 3; ++p) {
      const int32_t w = p ? layer->config.width / 2 : layer->config.width;
      const int32_t h = p ? layer->config.height / 2 : layer->config.height;
      SwH264DenoisePlane(picture->planes[p], layer->denoised[p], w, h, picture->strides[p],
                         layer->slot_stride[p]);
      layer->source.plane[p] = layer->denoised[p];
      layer->source.stride[p] = layer->slot_stride[p];
    }
  }
  // Must be worked out before the loop below overwrites last_stored_slot. Predicting from slot 1
  // after a store into slot 0 makes it true.
  const bool other_ref = r >= 0 && r != layer->last_stored_slot;
  const bool idr = resolved.frame_type == kSwH264FrameIdr;
  const int32_t pps_id = 4 * layer->config.sps_id;
  int32_t result = kSwH264EncoderOk;
  for (SwH264Layer *each : {base, layer}) {
    if (!each)
      continue;
    // A picture that is not kept leaves the last stored slot in place, so the next one still
    // predicts from it.
    if (s >= 0)
      each->last_stored_slot = s;
    if (idr) {
      each->frame_counter = 0;
      // Two IDR pictures in a row must carry different ids in H.264, and flipping one bit is
      // enough. A failed picture has the flip undone with the rest of the record.
      each->idr_pic_id ^= 1;
      // Starts from 30, moved into the allowed range: limits 40 to 51 give 40, and 26 to 26 gives
      // 26. As qp_min is at least 10 the result is never 0, the mark for no IDR picture yet.
      each->pic_init_qp = std::max(in_force.qp_min, std::min(in_force.qp_max, 30));
    }
  }
  if (base) {
    // The base layer writes into the same output, ahead of the enhancement layer.
    base->output = layer->output;
    base->output_capacity = layer->output_capacity;
    base->output_length = 0;
    base->output_overflow = 0;
    base->columns = layer->columns;
    base->area_size = layer->area_size;
    base->params = in_force;
    base->params.target_bytes = in_force.target_bytes / 4;
    base->deblocking_disabled = layer->deblocking_disabled;
    if (idr) {
      SwH264WriteSps(base, 66);
      SwH264WritePps(base, 0);
      // Both records append to one buffer, so the length is passed to whichever writes next.
      // Without this the second pair of headers would overwrite the first.
      layer->output_length = base->output_length;
      SwH264WriteSps(layer, 83);
      SwH264WritePps(layer, 1);
      base->output_length = layer->output_length;
    }
    for (int p = 0; p < 3; ++p) {
      const int32_t scale = p ? 8 : 16;
      const int32_t w = p ? layer->config.width / 2 : layer->config.width;
      const int32_t h = p ? layer->config.height / 2 : layer->config.height;
      const int32_t bw = p ? base->config.width / 2 : base->config.width;
      const int32_t bh = p ? base->config.height / 2 : base->config.height;
      // Scales from the caller's picture, not the denoised one. The target height is given in
      // whole macroblocks, so it can exceed the base layer's own height.
      SwH264ScalePlane(base->base_input[p], base->current.stride[p], scale * base->mbh,
                       picture->planes[p], picture->strides[p], h, bw, bh, w, h);
      base->source.plane[p] = base->base_input[p];
      base->source.stride[p] = base->current.stride[p];
    }
    result = SwH264EncodePicture(base, r, other_ref, s, resolved.frame_type, pps_id, 0);
    layer->output_length = base->output_length;
    // Carries an overflow in the base layer to the single check at the end.
    layer->output_overflow |= base->output_overflow;
    if (result == kSwH264EncoderOk)
      result = SwH264EncodePicture(layer, r, other_ref, s, resolved.frame_type, pps_id + 1, 20);
  } else {
    if (idr) {
      SwH264WriteSps(layer, 66);
      SwH264WritePps(layer, 0);
    }
    result = SwH264EncodePicture(layer, r, other_ref, s, resolved.frame_type, pps_id, 0);
  }
  // Whatever the cause, the caller sees kSwH264EncoderCannotCode, and the nal and nal_length
  // outputs are left unwritten.
  if (result != kSwH264EncoderOk || layer->output_overflow) {
    *layer = saved;
    if (base)
      *base = saved_base;
    return kSwH264EncoderCannotCode;
  }
  *nal = layer->output;
  *nal_length = layer->output_length;
  return kSwH264EncoderOk;
}

void SwH264EncoderReconstruction(const void *persistent, uint8_t *i420) {
  SwH264EncoderLayerReconstruction(persistent, 1, i420);
}

void SwH264EncoderLayerReconstruction(const void *persistent, int32_t layer_index, uint8_t *i420) {
  const SwH264Layer *layer = static_cast<const SwH264Layer *>(persistent);
  // A one-layer encoder has no base record, so either index gives its only layer.
  if (layer_index == 0 && layer->base_layer)
    layer = layer->base_layer;
  const int32_t w = layer->config.width, h = layer->config.height;
  for (int p = 0; p < 3; ++p) {
    // A negative shown_slot means the reconstruction is in the current planes. With copy_input 0
    // those belong to the caller and must still be valid at this point.
    const uint8_t *plane =
        layer->shown_slot >= 0 ? layer->slots[layer->shown_slot][p] : layer->current.plane[p];
    const int32_t stride =
        layer->shown_slot >= 0 ? layer->slot_stride[p] : layer->current.stride[p];
    const int32_t pw = p ? w / 2 : w, ph = p ? h / 2 : h;
    // Drops the margins and the macroblock padding, so i420 needs room for exactly width * height
    // * 3 / 2 bytes.
    for (int32_t y = 0; y < ph; ++y, i420 += pw)
      memcpy(i420, plane + y * stride, static_cast<size_t>(pw));
  }
}
