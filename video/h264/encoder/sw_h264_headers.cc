/*
 * Serialises H.264 parameter sets, slice headers and filler into a layer's output as NAL units.
 * Each unit is bracketed by SwH264NalStart, which points the layer's one bit writer past the start
 * code, and SwH264NalFinish, which escapes the payload in place and advances output_length, so
 * units cannot nest. The slice header is the exception: its unit stays open for the macroblock
 * data. Fields depend on each other across functions: what the parameter sets announce, such as
 * the frame_num width or deblocking control, fixes which bits the slice header has to write.
 */
#include "video/h264/encoder/sw_h264_headers.h"

#include <cstring>

#include "video/h264/encoder/sw_h264_picture.h"

namespace {

struct LevelRow {
  int32_t level_idc;
  int32_t max_frame_mbs;
  int32_t cpb_units; // of 625 bytes
  int32_t max_dpb_mbs;
};

// Table A-1; level 1b is written as level_idc 10 with its larger buffer, as peers expect.
const LevelRow kLevels[16] = {
    {10, 99, 35, 396},          {10, 99, 70, 396},        {11, 396, 100, 900},
    {12, 396, 200, 2376},       {13, 396, 400, 2376},     {20, 396, 400, 2376},
    {21, 792, 800, 4752},       {22, 1620, 800, 8100},    {30, 1620, 2000, 8100},
    {31, 3600, 2800, 18000},    {32, 5120, 4000, 20480},  {40, 8192, 5000, 32768},
    {41, 8192, 12500, 32768},   {42, 8704, 12500, 34816}, {50, 22080, 27000, 110400},
    {51, 36864, 48000, 184320},
};

uint8_t *OutputEnd(SwH264Layer *layer) { return layer->output + layer->output_capacity; }

} // namespace

void SwH264NalStart(SwH264Layer *layer, uint8_t header_byte) {
  static const uint8_t kStartCode[4] = {0, 0, 0, 1};
  uint8_t *const position = layer->output + layer->output_length;
  if (OutputEnd(layer) - position >= 4)
    memcpy(position, kStartCode, 4);
  else
    layer->output_overflow = 1;
  layer->output_length += 4;
  // The writer starts on a 4-byte boundary, so the payload may begin up to 3 bytes late: an
  // address of 4n + 1 leaves a gap of 3. output_length does not include the gap, which
  // SwH264NalFinish closes.
  const uintptr_t unaligned = reinterpret_cast<uintptr_t>(layer->output + layer->output_length);
  uint8_t *const start = layer->output + layer->output_length + ((4 - unaligned % 4) % 4);
  layer->writer.Init(start < OutputEnd(layer) ? start : OutputEnd(layer), OutputEnd(layer));
  layer->writer.PutBits(8, header_byte);
}

void SwH264NalFinish(SwH264Layer *layer) {
  SwH264BitWriter &writer = layer->writer;
  writer.PutBits(1, 1);
  const int32_t bits = writer.AlignByte();
  writer.Flush();
  uint8_t *const limit = OutputEnd(layer);
  uint8_t *const destination = layer->output + layer->output_length;
  if (writer.overflow || destination > limit) {
    layer->output_overflow = 1;
    return;
  }
  const int32_t count = bits / 8;
  // Counts the escape bytes first, so that room is checked before anything moves. A 3 is due
  // before a byte of 0 to 3 that follows two zeros; the run then restarts with that byte: 00 00 00
  // 00 01 becomes 00 00 03 00 00 03 01, two escapes.
  int32_t escapes = 0;
  int32_t zeros = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t byte = writer.start[i];
    if (zeros == 2 && byte <= 3) {
      ++escapes;
      zeros = 0;
    }
    zeros = byte == 0 ? zeros + 1 : 0;
  }
  if (limit - destination < count + escapes) {
    layer->output_overflow = 1;
    return;
  }
  // Shifting the payload by the number of escapes makes its end coincide with the escaped end. For
  // 67 00 00 01 there is one escape: the bytes move to offsets 1 to 4, and the loop writes 67 00
  // 00 03 to offsets 0 to 3 before 01 lands on itself.
  uint8_t *const moved = destination + escapes;
  if (moved != writer.start)
    memmove(moved, writer.start, static_cast<size_t>(count));
  if (escapes > 0) {
    // Copies forward over the gap; the written end never overtakes the source.
    uint8_t *out = destination;
    zeros = 0;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t byte = moved[i];
      if (zeros == 2 && byte <= 3) {
        *out++ = 3;
        zeros = 0;
      }
      *out++ = byte;
      zeros = byte == 0 ? zeros + 1 : 0;
    }
  }
  // The callback gets the unit from its header byte on, without the start code, and runs before
  // output_length counts it.
  if (layer->params.nal_callback)
    layer->params.nal_callback(destination, count + escapes, layer->params.nal_context);
  layer->output_length += count + escapes;
}

// Returns the first row whose three limits all hold, so the table must stay in ascending order;
// the last row is the fallback and is not tested. 1280x720 has 3600 macroblocks, 10800 with two
// long-term slots and slot 0: level 31 fits up to 625 * 2800 = 1750000 buffer bytes, and 1800000
// gives 32.
int32_t SwH264ChooseLevel(const SwH264Layer *layer) {
  const int64_t mbs = layer->mb_count;
  const int64_t dpb_mbs = (int64_t{layer->config.long_term_slots} + 1) * mbs;
  for (int i = 0; i < 15; ++i) {
    const LevelRow &row = kLevels[i];
    if (mbs <= row.max_frame_mbs && layer->config.buffer_bytes <= 625 * int64_t{row.cpb_units} &&
        dpb_mbs <= row.max_dpb_mbs)
      return row.level_idc;
  }
  return kLevels[15].level_idc;
}

void SwH264WriteSps(SwH264Layer *layer, int32_t profile) {
  const bool scalable = profile == 83;
  SwH264NalStart(layer, scalable ? 0x6F : 0x67);
  SwH264BitWriter &w = layer->writer;
  w.PutBits(8, static_cast<uint32_t>(profile));
  w.PutBits(8, 0);
  w.PutBits(8, static_cast<uint32_t>(SwH264ChooseLevel(layer)));
  w.PutUe(static_cast<uint32_t>(layer->config.sps_id));
  if (scalable) {
    w.PutUe(1); // chroma_format_idc
    w.PutUe(0);
    w.PutUe(0);
    w.PutBits(2, 0); // transform bypass, scaling matrix
  }
  // Makes frame_num 4 + 1 = 5 bits wide; the slice header's 5-bit field and its mask of 31 must
  // change with it.
  w.PutUe(1); // log2_max_frame_num_minus4
  // Type 2 derives output order from decoding order, so slice headers carry no picture order
  // count.
  w.PutUe(2); // pic_order_cnt_type
  w.PutUe(static_cast<uint32_t>(layer->config.long_term_slots + 1));
  w.PutBits(1, 0);
  w.PutUe(static_cast<uint32_t>(layer->mbw - 1));
  w.PutUe(static_cast<uint32_t>(layer->mbh - 1));
  w.PutBits(2, 3); // frame_mbs_only_flag, direct_8x8_inference_flag
  // Crop offsets count pairs of luma samples, as chroma is halved both ways. A width of 1366 takes
  // 86 macroblocks, 1376 samples, hence a right offset of 5.
  const int32_t crop_right = (16 * layer->mbw - layer->config.width) / 2;
  const int32_t crop_bottom = (16 * layer->mbh - layer->config.height) / 2;
  const bool crop = crop_right != 0 || crop_bottom != 0;
  w.PutBits(1, crop);
  if (crop) {
    w.PutUe(0);
    w.PutUe(static_cast<uint32_t>(crop_right));
    w.PutUe(0);
    w.PutUe(static_cast<uint32_t>(crop_bottom));
  }
  w.PutBits(1, 0); // vui_parameters_present_flag
  if (scalable) {
    w.PutBits(1, 1); // inter_layer_deblocking_filter_control_present_flag
    w.PutBits(2, 0); // extended_spatial_scalability_idc
    w.PutBits(1, 0); // chroma_phase_x_plus1_flag
    w.PutBits(2, 0); // chroma_phase_y_plus1
    w.PutBits(1, 0); // seq_tcoeff_level_prediction_flag
    // With this flag set, enhancement slice headers omit the reference base picture and scan range
    // fields, and SwH264WriteSliceHeader writes neither.
    w.PutBits(1, 1); // slice_header_restriction_flag
    w.PutBits(1, 0); // svc_vui_parameters_present_flag
    w.PutBits(1, 0); // additional_extension2_flag
  }
  SwH264NalFinish(layer);
}

void SwH264WritePps(SwH264Layer *layer, int32_t layer_index) {
  SwH264NalStart(layer, 0x68);
  SwH264BitWriter &w = layer->writer;
  // Each sps_id owns four consecutive PPS ids, so layer_index has to stay below 4: sps_id 1 with
  // layer_index 1 gives 5.
  w.PutUe(static_cast<uint32_t>(4 * layer->config.sps_id + layer_index));
  w.PutUe(static_cast<uint32_t>(layer->config.sps_id));
  w.PutBits(2, 0); // entropy_coding_mode_flag, bottom_field_pic_order_in_frame_present_flag
  w.PutUe(0);      // num_slice_groups_minus1
  w.PutUe(0);
  w.PutUe(0);
  w.PutBits(3, 0); // weighted_pred_flag, weighted_bipred_idc
  w.PutSe(layer->pic_init_qp - 26);
  w.PutSe(0);
  w.PutSe(0);
  w.PutBits(3, 4); // deblocking_filter_control_present_flag; no constrained intra, no redundancy
  SwH264NalFinish(layer);
}

namespace {

void WritePrefixNalUnit(SwH264Layer *layer, bool idr) {
  SwH264NalStart(layer, 0x4E);
  SwH264BitWriter &w = layer->writer;
  w.PutBits(8, idr ? 0xC0 : 0x80); // svc_extension_flag, idr_flag, priority_id
  w.PutBits(8, 0x80);              // no_inter_layer_pred_flag 1, dependency_id 0, quality_id 0
  w.PutBits(8, 0x17); // temporal_id 0, use_ref_base_pic 1, discardable 0, output 1, reserved 3
  w.PutBits(1, 0);    // store_ref_base_pic_flag
  // Present only because use_ref_base_pic is 1 above; an IDR picture has no such field.
  if (!idr)
    w.PutBits(1, 0); // adaptive_ref_base_pic_marking_mode_flag
  w.PutBits(1, 0);   // additional_prefix_nal_unit_extension_flag
  SwH264NalFinish(layer);
}

void WriteMarking(SwH264Layer *layer, bool idr, int32_t store_slot) {
  SwH264BitWriter &w = layer->writer;
  if (idr) {
    w.PutBits(1, 0);
    w.PutBits(1, layer->config.long_term_slots > 0);
    return;
  }
  w.PutBits(1, store_slot > 0);
  if (store_slot <= 0)
    return;
  // Operation 1 with difference 0 drops the short-term picture one frame_num back, which is slot
  // 0.
  if (layer->slot0_short_term) {
    w.PutUe(1);
    w.PutUe(0);
  }
  // An occupied slot is released by operation 2. For an empty one, operation 4 raises the number
  // of long-term indices, since an IDR picture kept as long-term allows index 0 alone. Operation 6
  // then gives the current picture index store_slot - 1. Storing into empty slot 2 of 2 while slot
  // 0 is short-term writes 1 0, 4 2, 6 1, 0.
  if (layer->long_term_valid[store_slot]) {
    w.PutUe(2);
    w.PutUe(static_cast<uint32_t>(store_slot - 1));
  } else {
    w.PutUe(4);
    w.PutUe(static_cast<uint32_t>(layer->config.long_term_slots));
  }
  w.PutUe(6);
  w.PutUe(static_cast<uint32_t>(store_slot - 1));
  w.PutUe(0);
}

} // namespace

void SwH264WriteSliceHeader(SwH264Layer *layer, int32_t frame_type, int32_t ref_slot,
                            int32_t store_slot, int32_t pps_id, int32_t nal_type) {
  layer->slice_first_mb = layer->mb_index;
  layer->skip_run = 0;
  SwH264ResetColumnStores(layer);
  SwH264ResetLeftStores(layer);
  const bool idr = frame_type == kSwH264FrameIdr;
  const uint32_t ref_idc = store_slot >= 0 ? 3 : 0;
  SwH264BitWriter &w = layer->writer;
  // The prefix unit must be finished before the slice unit starts, as both use the same writer. A
  // stored IDR slice gets header byte 0x65, a stored non-IDR one 0x61.
  if (nal_type == 0) {
    if (layer->config.layer_count == 2)
      WritePrefixNalUnit(layer, idr);
    SwH264NalStart(layer, static_cast<uint8_t>((ref_idc << 5) | (idr ? 5 : 1)));
  } else {
    SwH264NalStart(layer, static_cast<uint8_t>((ref_idc << 5) | 20));
    w.PutBits(1, 1); // svc_extension_flag
    w.PutBits(1, idr);
    w.PutBits(6, 0); // priority_id
    w.PutBits(1, layer->config.inter_layer_prediction ? 0 : 1);
    w.PutBits(3, 1);    // dependency_id
    w.PutBits(4, 0);    // quality_id
    w.PutBits(3, 0);    // temporal_id
    w.PutBits(5, 0x0F); // use_ref_base_pic 0, discardable 1, output 1, reserved 3
  }
  const bool predicted = ref_slot >= 0;
  w.PutUe(static_cast<uint32_t>(layer->mb_index));
  w.PutUe(predicted ? 0 : 2);
  w.PutUe(static_cast<uint32_t>(pps_id));
  w.PutBits(5, static_cast<uint32_t>(layer->frame_counter & 31));
  if (idr)
    w.PutUe(static_cast<uint32_t>(layer->idr_pic_id));
  if (predicted) {
    w.PutBits(1, 0); // num_ref_idx_active_override_flag
    // Slot 0 relies on the default list, which puts short-term pictures first. A long-term slot is
    // moved to the front by its number, ref_slot - 1, and 3 ends the commands.
    w.PutBits(1, ref_slot > 0);
    if (ref_slot > 0) {
      w.PutUe(2);
      w.PutUe(static_cast<uint32_t>(ref_slot - 1));
      w.PutUe(3);
    }
  }
  if (store_slot >= 0)
    WriteMarking(layer, idr, store_slot);
  // Relative to the PPS value, so the slice starts at last_qp: 38 against a pic_init_qp of 36
  // writes 2.
  w.PutSe(layer->last_qp - layer->pic_init_qp);
  const bool several_slices = layer->config.thread_count >= 2;
  // 1 turns the filter off, 2 keeps it from crossing slice edges, 0 filters those too. The two
  // offsets exist only when the filter is on.
  const uint32_t filter_idc = layer->deblocking_disabled ? 1 : several_slices ? 2 : 0;
  w.PutUe(filter_idc);
  if (filter_idc != 1) {
    w.PutSe(0);
    w.PutSe(0);
  }
  // Must match the no_inter_layer_pred_flag written above: a decoder expects these fields exactly
  // when that flag is 0.
  if (nal_type == 20 && layer->config.inter_layer_prediction) {
    w.PutUe(0); // ref_layer_dq_id
    w.PutUe(0); // disable_inter_layer_deblocking_filter_idc
    w.PutSe(0);
    w.PutSe(0);
    w.PutBits(1, 0); // constrained_intra_resampling_flag
    w.PutBits(1, 0); // slice_skip_flag
    w.PutBits(1, 1); // adaptive_base_mode_flag
    w.PutBits(1, 0); // adaptive_motion_prediction_flag
    w.PutBits(1, 0); // default_motion_prediction_flag
    w.PutBits(1, 0); // adaptive_residual_prediction_flag
    w.PutBits(1, 0); // default_residual_prediction_flag
  }
}

int32_t SwH264WriteFiller(SwH264Layer *layer, int32_t count) {
  // Header, bytes, trailing byte, start code and the writer's alignment must fit.
  const int32_t room = layer->output_capacity - layer->output_length - 4 - 3 - 2;
  if (count > room)
    count = room;
  if (count < 1)
    return 0;
  // 0xFF bytes need no escapes, so the unit adds count + 6 bytes: start code, header and trailing
  // byte. With 100 bytes free, count is cut to 91 and 97 are used.
  SwH264NalStart(layer, 0x0C);
  for (int32_t i = 0; i < count; ++i)
    layer->writer.PutBits(8, 0xFF);
  SwH264NalFinish(layer);
  return count;
}
