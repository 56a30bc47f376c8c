// The state of one encoder layer: its configuration, geometry, pictures and reference slots,
// rate-control state, bit writer and output, and the state of the macroblock being coded. It lies
// at the start of the layer's share of the persistent block; a slice context is a copy of it with
// its own scratch area. Used by one thread at a time.
#ifndef VIDEO_H264_ENCODER_SW_H264_LAYER_H_
#define VIDEO_H264_ENCODER_SW_H264_LAYER_H_

#include <cstddef>
#include <cstdint>

#include "video/h264/encoder/sw_h264_bit_writer.h"
#include "video/h264/encoder/sw_h264_encoder.h"

// Macroblock types.
enum SwH264MbType : int32_t {
  kMbSkip = -1,
  kMbP16x16 = 0,
  kMbP16x8 = 1,
  kMbP8x16 = 2,
  kMbP8x8 = 3,
  kMbI4x4 = 5,
  kMbI16x16 = 6,
};

// Neighbour availability of the current macroblock.
constexpr uint32_t kMbAvailTop = 1;
constexpr uint32_t kMbAvailLeft = 2;
constexpr uint32_t kMbAvailTopLeft = 4;
constexpr uint32_t kMbAvailTopRight = 8;

// Packed vector: x in the low, y in the high signed 16-bit half, quarter samples. kNoVector marks
// an intra or unavailable neighbour.
constexpr uint32_t kNoVector = 0x8000;
inline int32_t MvX(uint32_t v) { return static_cast<int16_t>(v & 0xFFFF); }
inline int32_t MvY(uint32_t v) { return static_cast<int16_t>(v >> 16); }
inline uint32_t PackMv(int32_t x, int32_t y) {
  return (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF);
}

// Plane pointers at the first visible sample and the strides of one picture.
struct SwH264Planes {
  uint8_t *plane[3];
  int32_t stride[3];
};

// Quantisation at one QP. Classes: 0 both coordinates even, 2 both odd, 1 the others.
struct SwH264QuantRecord {
  int32_t qp;
  int32_t mul[3];
  int32_t rounding;
  int32_t zero_limit[3];
  int32_t quad_limit[3];
};

// What pictures of one kind cost: log2 of the bits per macroblock at QP 26 and the QPs per halving
// of the bits, both in 1/256, learned from the pictures coded so far.
struct SwH264RateModel {
  int32_t learned;
  int32_t level;
  int32_t slope;
  int32_t last_qp;   // 256 x the mean QP of the last picture of this kind
  int32_t last_bits; // 256 x log2 of its bits per macroblock
};

// kPicturePredicted: from the last stored picture and stored; kPictureNotStored: from it, kept by
// no slot (the upper layer of an alternation whose stored pictures predict two back).
enum SwH264PictureKind : int32_t {
  kPicturePredicted,
  kPictureIntra,
  kPictureOtherReference,
  kPictureNotStored,
};

struct SwH264RateState {
  int32_t fullness;   // the buffer of buffer_bytes: clamped, paid back with filler
  int32_t average_qp; // 256 x the running average
  int32_t picture_target;
  int64_t mb_error;
  int32_t stability;
  // Bits above the per-picture drain, never clamped to the buffer (kept with buffer control off
  // too), and the level the targets steer it towards.
  int32_t steering_fullness;
  int32_t planned_level;
  int32_t mb_control;        // the QP follows the bits macroblock by macroblock in this picture
  int32_t first_mb;          // raster index the macroblock pace counts from (a slice's first)
  int32_t qp_sum;            // QPs of the macroblocks coded under macroblock control
  int32_t reference_qp;      // the mean QP of the last picture of a kind that is stored
  SwH264RateModel models[4]; // by SwH264PictureKind
};

// Macroblock work area (scratch); 16-wide buffers.
struct alignas(16) SwH264MbWork {
  uint8_t source[256];
  uint8_t pred[2][256];
  uint8_t search[4][256];
  uint8_t partition_pred[256];
  uint8_t source_chroma[2][64]; // 8-wide
  int16_t luma_levels[16][16];  // per raster block, raster coefficient order
  int16_t chroma_levels[2][4][16];
  int16_t luma_dc_levels[16];
  int16_t chroma_dc_levels[2][4];
};

// Per-column neighbour stores of the slice (scratch), one entry per macroblock column.
struct SwH264ColumnStore {
  uint32_t mv[4];   // bottom-row vectors of the last macroblock of the column
  uint8_t nnz[8];   // total_coeff of its bottom row: Y (4), Cb (2), Cr (2); 0x40 none
  int8_t i4[4];     // intra 4x4 modes of its bottom row; -1 none
  uint8_t edge[32]; // unfiltered bottom row: 16 Y, 8 Cb, 8 Cr
  // Deblocking, kept across slice starts: the bottom row's vectors and coded 4x4 blocks, the
  // macroblock's QP and type.
  uint32_t db_mv[4];
  uint8_t db_nnz_bits;
  uint8_t db_qp;
  int8_t db_type;
};

struct SwH264Layer {
  SwH264EncoderConfig config;
  SwH264FrameParams params;

  // Geometry.
  int32_t mbw;
  int32_t mbh;
  int32_t mb_count;
  int32_t partial_mb;
  int32_t search_bounds[4]; // x0, y0, x1, y1 of a block's top-left, absolute quarter samples
  int32_t refine_bounds[4];
  int32_t vertical_mv_range; // quarter samples either way that the level allows a search to end

  // Pictures.
  SwH264Planes source;
  SwH264Planes current;
  uint8_t *slots[9][3]; // reference slot 0 and long-term slots 1..n, padded
  int32_t slot_stride[3];
  uint8_t *copy[3];       // internal padded copy (copy_input)
  uint8_t *denoised[3];   // denoiser's picture
  uint8_t *base_input[3]; // base layer: its input picture, also its current picture
  uint8_t long_term_valid[9];
  int32_t slot_picture[9];  // coded_pictures of the picture each slot holds
  int32_t slot0_short_term; // slot 0 holds a short-term picture no marking has removed

  int32_t pic_init_qp;
  int32_t frame_counter;
  int32_t idr_pic_id;
  int32_t last_stored_slot;
  int32_t coded_pictures;
  int32_t shown_slot; // where the last picture's reconstruction lies: a slot, or -1 current
  int32_t deblocking_disabled;
  SwH264RateState rate;
  struct SwH264Layer *base_layer; // enhancement layer: the half-size base layer below it

  // Output of this call (scratch).
  SwH264BitWriter writer;
  uint8_t *output;
  int32_t output_length;
  int32_t output_capacity;
  int32_t output_overflow;

  // Scratch carving of the layer or slice context; slice areas lie area_size apart.
  size_t area_size;
  SwH264MbWork *work;
  SwH264ColumnStore *columns;

  // Slice and macroblock state.
  int32_t slice_type; // 0 P, 2 I
  int32_t slice_count;
  int32_t mb_x;
  int32_t mb_y;
  int32_t mb_index;
  int32_t slice_first_mb;
  int32_t end_row; // exclusive
  uint32_t avail;
  int32_t mb_type;
  int32_t base_mode; // the macroblock is predicted from the upsampled base layer
  int32_t best_cost;
  int32_t i16_mode;
  int8_t i4_modes[16];     // per raster block
  int8_t i4_rem[16];       // per raster block: -1 the predicted mode, else rem_intra4x4_pred_mode
  uint32_t coded_mask;     // luma 4x4 blocks with levels, raster, bit 15 block 0
  uint32_t chroma_mask[2]; // chroma AC blocks with levels, bit 3 block 0
  int32_t chroma_dc_coded[2];
  int32_t cbp;
  uint32_t mv[4];
  uint32_t mvd[4];
  uint32_t skip_mv;
  int32_t qp;
  int32_t last_qp;
  // The running small- and large-motion vectors (x, y) of one picture's distance in 1/64 quarter
  // samples, how many pictures back the current picture's reference lies (0: unknown) and, when
  // that is far, the picture's estimated motion over the distance.
  int32_t global_motion[2][2];
  int32_t motion_distance;
  uint32_t far_motion;
  int32_t skip_run;
  int32_t skip_count; // skipped macroblocks of the picture (one slice)
  uint8_t *pred_best;
  uint8_t *pred_work;
  uint8_t *mb_luma; // current-macroblock pointers into the current picture
  uint8_t *mb_cb;
  uint8_t *mb_cr;
  // Left neighbour stores.
  uint8_t nnz_left[8];
  int8_t i4_left[4];
  uint32_t mv_left[4];
  uint32_t mv_corner;     // bottom-right vector of the top-left macroblock
  uint8_t edge_left[32];  // unfiltered right column of the left macroblock: 16 Y, 8 Cb, 8 Cr
  uint8_t edge_corner[3]; // unfiltered sample above-left of the macroblock: Y, Cb, Cr
  // Deblocking: the left macroblock's right-column vectors and coded 4x4 blocks.
  uint32_t db_left_mv[4];
  uint8_t db_left_nnz_bits;
  // Own 4x4 cells of the current macroblock: total_coeff and vectors, raster.
  uint8_t nnz[16 + 8];
  uint32_t cell_mv[16];
  SwH264QuantRecord quant_luma;
  SwH264QuantRecord quant_chroma;
};

#endif // VIDEO_H264_ENCODER_SW_H264_LAYER_H_
