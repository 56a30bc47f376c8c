/*
 * Codes one picture of a layer against reference slot 0 and files the result in its store slot.
 * SwH264EncodePicture swaps the wanted reference into slot 0, then writes a whole-picture skip,
 * codes on the calling thread or splits the rows over the pool, and swaps back before the new
 * picture is stored. Both coding paths run SwH264EncodeSliceRange, which walks the rows of its
 * context. On the pool a context is a copy of the layer with its own scratch area, and the outputs
 * are joined in row order.
 */
#include "video/h264/encoder/sw_h264_picture.h"

#include <cstring>
#include <utility>

#include "video/h264/encoder/sw_h264_headers.h"
#include "video/h264/encoder/sw_h264_macroblock.h"
#include "video/h264/encoder/sw_h264_rate_control.h"

namespace {

constexpr int32_t kMaxSlices = 4;

// Rounds down, so the callers' constants carry the 15 themselves: 3007 in SwH264ScratchAreaSize is
// 2992 + 15, and 23 is 8 + 15.
size_t Align16(size_t v) { return v & ~size_t{15}; }

struct SliceJob {
  SwH264Layer *context;
  int32_t frame_type;
  int32_t ref_slot;
  int32_t store_slot;
  int32_t pps_id;
  int32_t nal_type;
};

void RunSliceJob(void *argument) {
  const SliceJob *job = static_cast<const SliceJob *>(argument);
  SwH264EncodeSliceRange(job->context, job->frame_type, job->ref_slot, job->store_slot, job->pps_id,
                         job->nal_type);
}

// Trades plane pointers, not samples, along with the picture number that the reference distance is
// taken from. long_term_valid and slot0_short_term are left alone; SwH264EncodePicture keeps them.
void SwapSlots(SwH264Layer *layer, int32_t a, int32_t b) {
  for (int p = 0; p < 3; ++p)
    std::swap(layer->slots[a][p], layer->slots[b][p]);
  std::swap(layer->slot_picture[a], layer->slot_picture[b]);
}

void CopyPlane(uint8_t *dst, int32_t dst_stride, const uint8_t *src, int32_t src_stride,
               int32_t width, int32_t height) {
  for (int32_t y = 0; y < height; ++y)
    memcpy(dst + y * dst_stride, src + y * src_stride, static_cast<size_t>(width));
}

// One skip run covers the picture. The P_Skip vector is zero where neighbours are missing, at the
// top left, and stays zero from there on, so a decoder repeats slot 0; copying slot 0 into the
// current planes keeps the encoder's picture the same.
void WriteSkippedPicture(SwH264Layer *layer, int32_t frame_type, int32_t store_slot, int32_t pps_id,
                         int32_t nal_type) {
  SwH264WriteSliceHeader(layer, frame_type, 0, store_slot, pps_id, nal_type);
  layer->writer.PutUe(static_cast<uint32_t>(layer->mb_count));
  SwH264NalFinish(layer);
  for (int p = 0; p < 3; ++p) {
    const int32_t scale = p == 0 ? 16 : 8;
    CopyPlane(layer->current.plane[p], layer->current.stride[p], layer->slots[0][p],
              layer->slot_stride[p], scale * layer->mbw, scale * layer->mbh);
  }
}

// The memory behind layer->columns has to hold thread_count + 1 areas and the padding between
// them, and thread_count may not exceed kMaxSlices, the size of the arrays below.
void EncodeSlicesOnPool(SwH264Layer *layer, int32_t frame_type, int32_t ref_slot,
                        int32_t store_slot, int32_t pps_id, int32_t nal_type) {
  const int32_t n = layer->config.thread_count;
  const size_t area_size = layer->area_size;
  // The layer's own area comes first; the slice areas follow it, each on a 16-byte boundary.
  auto next_area = [area_size](uint8_t *area) {
    const uintptr_t end = reinterpret_cast<uintptr_t>(area) + area_size;
    return reinterpret_cast<uint8_t *>((end + 15) & ~uintptr_t{15});
  };
  uint8_t *area = next_area(reinterpret_cast<uint8_t *>(layer->columns));
  SwH264Layer contexts[kMaxSlices];
  SliceJob jobs[kMaxSlices];
  void *job_pointers[kMaxSlices];
  int32_t first_row = 0;
  for (int32_t i = 0; i < n; ++i) {
    SwH264Layer &context = contexts[i];
    context = *layer;
    // Rows left over slices left, so the last slice ends exactly at mbh: 18 rows in 4 slices end
    // at rows 4, 8, 13 and 18.
    const int32_t end_row = first_row + (layer->mbh - first_row) / (n - i);
    context.mb_y = first_row;
    context.mb_x = 0;
    context.mb_index = layer->mbw * first_row;
    context.end_row = end_row;
    context.rate.picture_target = layer->rate.picture_target / n;
    context.rate.first_mb = context.mb_index;
    // Has to follow the copy, which still points at the layer's own columns and output; workers
    // would otherwise write over one another.
    SwH264PlaceScratch(&context, area);
    area = next_area(area);
    jobs[i] = SliceJob{&context, frame_type, ref_slot, store_slot, pps_id, nal_type};
    job_pointers[i] = &jobs[i];
    first_row = end_row;
  }
  // Must not return before the last job is done: the contexts and jobs live on this stack frame
  // and are read right below.
  layer->config.run_jobs(layer->config.pool, RunSliceJob, job_pointers, n);
  // Each slice ran the motion vectors on from the same start; the next picture starts from
  // their mean.
  for (int v = 0; v < 2; ++v)
    for (int k = 0; k < 2; ++k) {
      int64_t sum = 0;
      for (int32_t i = 0; i < n; ++i)
        sum += contexts[i].global_motion[v][k];
      layer->global_motion[v][k] = static_cast<int32_t>(sum / n);
    }
  for (int32_t i = 0; i < n; ++i) {
    const SwH264Layer &context = contexts[i];
    layer->rate.qp_sum += context.rate.qp_sum;
    // Compared as room left against length, so the sum of two lengths can't overflow. One slice
    // that doesn't fit makes SwH264EncodePicture give up the whole picture.
    if (context.output_overflow ||
        layer->output_capacity - layer->output_length < context.output_length) {
      layer->output_overflow = 1;
      continue;
    }
    memcpy(layer->output + layer->output_length, context.output,
           static_cast<size_t>(context.output_length));
    layer->output_length += context.output_length;
  }
}

} // namespace

// The result need not be a multiple of 16, which is why the slice areas are rounded up to their
// boundary when laid out. 22 x 18 macroblocks give 239743 bytes.
size_t SwH264ScratchAreaSize(int32_t mbw, int32_t mbh) {
  const size_t w = static_cast<size_t>(mbw), h = static_cast<size_t>(mbh);
  size_t a = Align16(594 * w * h + 3007);
  a = Align16(a + 8 * w + 23);
  a = Align16(a + 16 * w + 47);
  a = Align16(a + 4 * w + 19);
  for (int i = 0; i < 3; ++i)
    a = Align16(a + w + 15);
  return a + 32 * w + 47;
}

// The column stores come first, rounded up to 16 bytes, and the output gets the rest. mbw and mbh
// must be set before, and `area` must be aligned for the stores.
void SwH264PlaceScratch(SwH264Layer *layer, uint8_t *area) {
  const size_t columns =
      (sizeof(SwH264ColumnStore) * static_cast<size_t>(layer->mbw) + 15) & ~size_t{15};
  layer->columns = reinterpret_cast<SwH264ColumnStore *>(area);
  layer->area_size = SwH264ScratchAreaSize(layer->mbw, layer->mbh);
  layer->output = area + columns;
  layer->output_capacity =
      static_cast<int32_t>(SwH264ScratchAreaSize(layer->mbw, layer->mbh) - columns);
  layer->output_length = 0;
  layer->output_overflow = 0;
}

void SwH264ResetColumnStores(SwH264Layer *layer) {
  for (int32_t x = 0; x < layer->mbw; ++x) {
    SwH264ColumnStore &column = layer->columns[x];
    for (uint32_t &v : column.mv)
      v = kNoVector;
    memset(column.nnz, 0x40, sizeof(column.nnz));
    memset(column.i4, 0xFF, sizeof(column.i4));
  }
}

void SwH264ResetLeftStores(SwH264Layer *layer) {
  memset(layer->nnz_left, 0x40, sizeof(layer->nnz_left));
  memset(layer->i4_left, 0xFF, sizeof(layer->i4_left));
  for (uint32_t &v : layer->mv_left)
    v = kNoVector;
  layer->mv_corner = kNoVector;
}

void SwH264EncodeSliceRange(SwH264Layer *context, int32_t frame_type, int32_t ref_slot,
                            int32_t store_slot, int32_t pps_id, int32_t nal_type) {
  // Lives on this thread's stack, so the context's pointer to it is cleared before returning.
  SwH264MbWork work;
  context->work = &work;
  SwH264WriteSliceHeader(context, frame_type, ref_slot, store_slot, pps_id, nal_type);
  const int32_t max_bits = 8 * context->params.max_slice_bytes;
  while (context->mb_y < context->end_row) {
    // Tested between macroblocks: with 1200 bytes the limit is 9600 bits, and the macroblock after
    // the one that crosses it opens a new slice. The index test gives a slice at least one
    // macroblock, even if that one alone is over the limit. A max_slice_bytes of 0 means no
    // splitting.
    if (max_bits != 0 && context->mb_index > context->slice_first_mb &&
        context->writer.BitCount() > max_bits) {
      // Skipped macroblocks are still pending as a count here; without this the slice would end
      // short of them.
      if (context->skip_run > 0)
        context->writer.PutUe(static_cast<uint32_t>(context->skip_run));
      SwH264NalFinish(context);
      SwH264WriteSliceHeader(context, frame_type, ref_slot, store_slot, pps_id, nal_type);
    }
    SwH264EncodeMacroblock(context, nal_type);
    context->mb_index += 1;
    // Runs after the index has moved on, so the rate control sees the index of the next
    // macroblock.
    if (context->rate.mb_control)
      SwH264RateControlMbUpdate(context);
    context->mb_x += 1;
    if (context->mb_x == context->mbw) {
      context->mb_x = 0;
      context->mb_y += 1;
      SwH264ResetLeftStores(context);
    }
  }
  if (context->skip_run > 0)
    context->writer.PutUe(static_cast<uint32_t>(context->skip_run));
  SwH264NalFinish(context);
  context->work = nullptr;
}

int32_t SwH264EncodePicture(SwH264Layer *layer, int32_t ref_slot, bool other_ref,
                            int32_t store_slot, int32_t frame_type, int32_t pps_id,
                            int32_t nal_type) {
  const bool intra = ref_slot < 0;
  const SwH264PictureKind kind = SwH264PictureKindOf(intra, other_ref, store_slot != -1);
  layer->slice_type = intra ? 2 : 0;
  SwH264RateControlFrameStart(layer, kind);
  layer->mb_x = layer->mb_y = layer->mb_index = 0;
  layer->end_row = layer->mbh;
  layer->skip_count = 0;
  // Prediction reads slot 0, so another reference takes its place while the picture is coded.
  if (ref_slot > 0)
    SwapSlots(layer, 0, ref_slot);
  // Unstored pictures count too: if picture 4 was stored and 5 was not, picture 6 has distance 2.
  const int32_t distance = layer->coded_pictures - layer->slot_picture[0];
  SwH264StartMotion(layer, intra ? 0 : distance);
  bool skipped;
  const int64_t fullness = layer->rate.fullness;
  // Fullness is in bits, the sizes in bytes: a target of 3000 and a buffer of 10000 skip the
  // picture above 104000 bits. It needs ref_slot 0 because the skipped picture names and copies
  // that slot.
  if (layer->config.buffer_bytes != 0 && ref_slot == 0 && store_slot <= 0 &&
      fullness - 8 * int64_t{layer->params.target_bytes} >
          8 * int64_t{layer->config.buffer_bytes}) {
    WriteSkippedPicture(layer, frame_type, store_slot, pps_id, nal_type);
    skipped = true;
  } else if (layer->config.thread_count < 2) {
    SwH264EncodeSliceRange(layer, frame_type, ref_slot, store_slot, pps_id, nal_type);
    skipped = layer->skip_count == layer->mb_count;
  } else {
    EncodeSlicesOnPool(layer, frame_type, ref_slot, store_slot, pps_id, nal_type);
    // The slices work on copies of the layer, whose skip counts are not gathered.
    skipped = false;
  }
  // The IDR clears the marks before the picture's own mark is set below, or it would wipe that one
  // as well.
  if (frame_type == kSwH264FrameIdr) {
    memset(layer->long_term_valid, 0, sizeof(layer->long_term_valid));
    layer->slot0_short_term = 0;
  } else if (store_slot > 0) {
    layer->slot0_short_term = 0; // the marking removed it
  }
  if (store_slot > 0)
    layer->long_term_valid[store_slot] = 1;
  else if (store_slot == 0)
    layer->slot0_short_term = 1;
  SwH264RateControlFrameDone(layer, kind, skipped);
  // Undone before storing, as SwH264UpdateReference overwrites slot 0 and would destroy the
  // long-term picture swapped in there. It also comes before the overflow return, so the slots are
  // back in place then.
  if (ref_slot > 0)
    SwapSlots(layer, 0, ref_slot);
  if (layer->output_overflow)
    return kSwH264EncoderCannotCode;
  if (store_slot != -1) {
    SwH264UpdateReference(layer);
    layer->frame_counter += 1;
    // With a key_interval of 30 and automatic frame types the counter wraps to 0 after the
    // thirtieth stored picture; with explicit types it runs on.
    if (layer->config.key_interval != 0 && layer->frame_counter >= layer->config.key_interval &&
        layer->params.frame_type == kSwH264FrameAuto)
      layer->frame_counter = 0;
    // The new picture was built in slot 0 and moves to its long-term slot; slot 0 is left with
    // that slot's old planes, which slot0_short_term = 0 marks as no reference.
    if (store_slot > 0)
      SwapSlots(layer, 0, store_slot);
  }
  layer->shown_slot = store_slot;
  layer->coded_pictures += 1;
  return kSwH264EncoderOk;
}

void SwH264UpdateReference(SwH264Layer *layer) {
  for (int p = 0; p < 3; ++p) {
    const int32_t scale = p == 0 ? 16 : 8;
    const int32_t width = scale * layer->mbw, height = scale * layer->mbh;
    // Trading buffers saves the copy, but the current planes then need the slots' stride and
    // margins, since the padding below writes around them.
    if (layer->config.copy_input)
      std::swap(layer->current.plane[p], layer->slots[0][p]);
    else
      CopyPlane(layer->slots[0][p], layer->slot_stride[p], layer->current.plane[p],
                layer->current.stride[p], width, height);
    SwH264PadPlane(layer->slots[0][p], layer->slot_stride[p], width, height, scale);
  }
  // Taken before coded_pictures is raised, so the next picture finds a distance of 1.
  layer->slot_picture[0] = layer->coded_pictures;
}

void SwH264PadPlane(uint8_t *plane, int32_t stride, int32_t width, int32_t height, int32_t margin) {
  for (int32_t y = 1; y <= margin; ++y) {
    memcpy(plane - y * stride, plane, static_cast<size_t>(width));
    memcpy(plane + (height - 1 + y) * stride, plane + (height - 1) * stride,
           static_cast<size_t>(width));
  }
  // Runs over the new rows above and below as well, so the corners fill with the corner samples;
  // the vertical pass has to come first for that.
  for (int32_t y = -margin; y < height + margin; ++y) {
    uint8_t *row = plane + y * stride;
    memset(row - margin, row[0], static_cast<size_t>(margin));
    memset(row + width, row[width - 1], static_cast<size_t>(margin));
  }
}
