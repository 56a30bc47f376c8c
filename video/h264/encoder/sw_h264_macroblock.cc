/*
 * Codes one macroblock at a time: picks a prediction by cost, quantises and reconstructs the
 * residual, writes the syntax, then leaves state for the neighbours and runs deblocking. Two
 * prediction buffers are swapped instead of copied: pred_best ends up with the chosen luma and
 * pred_work is scratch until it takes the chroma, Cb and Cr side by side. Macroblocks must come in
 * raster order, because the left and column stores hold what the previous ones left there. Those
 * edges are saved unfiltered, so the stores are updated before deblocking. SwH264StartMotion sets
 * the reference distance that the running motion vectors depend on during analysis.
 */
#include "video/h264/encoder/sw_h264_macroblock.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "video/h264/decoder/intra_prediction.h"
#include "video/h264/encoder/sw_h264_deblock.h"
#include "video/h264/encoder/sw_h264_inter_layer.h"
#include "video/h264/encoder/sw_h264_kernels.h"
#include "video/h264/encoder/sw_h264_mb_writer.h"
#include "video/h264/encoder/sw_h264_mode_tables.h"
#include "video/h264/encoder/sw_h264_motion_search.h"
#include "video/h264/encoder/sw_h264_transform.h"

namespace {

// Bits charged for each partition type in the mode decision, indexed by macroblock type and scaled
// by lambda_mode / 16. With lambda_mode 8, for example, 8x8 adds (8 * 12) >> 4 = 6 and 16x16 adds
// 0.
const int32_t kPartitionBits[4] = {1, 4, 4, 12};
// Decoding index of each raster 4x4 block.
const uint8_t kDecodeIndex[16] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};

// A neighbour counts only if it lies in the same slice and in the picture, so each test compares
// the neighbour's raster index with the slice's first macroblock. The top-right one can be
// available while the top one is not: with w = 10, s = 5 and n = 14, the top-right index is 5, in
// the slice, but the top index is 4.
uint32_t ComputeAvail(const SwH264Layer *l) {
  const int32_t n = l->mb_index, s = l->slice_first_mb, w = l->mbw;
  uint32_t avail = 0;
  if (n >= s + w)
    avail |= kMbAvailTop;
  if (n >= s + w - 1 && l->mb_x != w - 1)
    avail |= kMbAvailTopRight;
  if (n != s && l->mb_x != 0)
    avail |= kMbAvailLeft;
  if (n > s + w && l->mb_x != 0)
    avail |= kMbAvailTopLeft;
  return avail;
}

// Brings the source macroblock into the fixed 16-wide and 8-wide work buffers. At the right and
// bottom borders only the visible part is read and the copy pads the rest: at height 1080 the last
// row starts at 1072, so h is 8 and ch is 4.
void CopySource(SwH264Layer *l) {
  const SwH264Planes &src = l->source;
  const int32_t x = 16 * l->mb_x, y = 16 * l->mb_y;
  const int32_t w = std::min(16, l->config.width - x), h = std::min(16, l->config.height - y);
  SwH264CopyBlockPadded(l->work->source, 16, src.plane[0] + y * src.stride[0] + x, src.stride[0], w,
                        h, 16);
  const int32_t cw = std::min(8, l->config.width / 2 - x / 2);
  const int32_t ch = std::min(8, l->config.height / 2 - y / 2);
  for (int p = 0; p < 2; ++p)
    SwH264CopyBlockPadded(l->work->source_chroma[p], 8,
                          src.plane[1 + p] + (y / 2) * src.stride[1 + p] + x / 2, src.stride[1 + p],
                          cw, ch, 8);
}

const uint8_t *ReferenceLuma(const SwH264Layer *l) {
  return l->slots[0][0] + 16 * l->mb_y * l->slot_stride[0] + 16 * l->mb_x;
}

// Motion found over a few pictures is about that many times one picture's; over more it says
// little of one picture's (the search may not have found it), so it only feeds the running vectors
// from this near. Farther pictures (a refresh from a long-term picture) start from the running
// vectors taken to their distance and from the motion estimated over it: under steady motion (a
// scroll, a pan) the long-term picture predicts most of the picture.
constexpr int32_t kNearDistance = 4;

// A running vector taken to n pictures' distance, each half held in 16 bits (a vector that far
// out fails the bounds check after).
uint32_t ScaledMotion(const int32_t motion[2], int32_t n) {
  // Rounds 1/64 units to whole quarter samples, in 64 bits so that the product cannot overflow. A
  // component of 96 (1.5 quarter samples) over 2 pictures gives (192 + 32) >> 6 = 3. Without the
  // clamp PackMv would wrap a large component into a plausible small one.
  auto at = [n](int32_t c) {
    const int64_t v = (int64_t{c} * n + 32) >> 6;
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, -32768), 32767));
  };
  return PackMv(at(motion[0]), at(motion[1]));
}

// Both limits are inclusive. Positions are absolute quarter samples, hence the factor of 64 per
// macroblock in the callers' origins.
bool InsideBox(const int32_t box[4], uint32_t absolute_x, uint32_t absolute_y) {
  const int32_t x = static_cast<int32_t>(absolute_x), y = static_cast<int32_t>(absolute_y);
  return x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3];
}

// Overwrites pred_work, so the luma prediction must already be in pred_best. Bit 1 of the type
// halves the partition width and bit 0 the height; kMbSkip is -1 with both bits set, which is why
// it is tested separately.
void PredictChromaInter(SwH264Layer *l) {
  const int32_t type = l->mb_type;
  const int32_t pw = (type == kMbSkip || !(type & 2)) ? 16 : 8;
  const int32_t ph = (type == kMbSkip || !(type & 1)) ? 16 : 8;
  const int32_t stride = l->slot_stride[1];
  int k = 0;
  for (int32_t py = 0; py < 16; py += ph)
    for (int32_t px = 0; px < 16; px += pw, ++k) {
      const uint32_t v = l->mv[k];
      const int32_t cx = 8 * l->mb_x + px / 2, cy = 8 * l->mb_y + py / 2;
      const int32_t vx = MvX(v), vy = MvY(v);
      // A quarter-sample luma vector counts eighths of a chroma sample. The arithmetic shift
      // rounds down, so the fraction is never negative: vx = -3 gives full offset -1 and fraction
      // 5, which is -8 + 5.
      const ptrdiff_t at = static_cast<ptrdiff_t>(cy + (vy >> 3)) * stride + cx + (vx >> 3);
      const uint8_t *const ref[2] = {l->slots[0][1] + at, l->slots[0][2] + at};
      uint8_t *const cb = l->pred_work + 16 * (py / 2) + px / 2;
      uint8_t *const dst[2] = {cb, cb + 8};
      SwH264InterpolateChroma(ref, stride, dst, pw / 2, ph / 2, vx & 7, vy & 7);
    }
}

// Enables the 16x8, 8x16 and 8x8 searches from the four 8x8 SADs of a 16x16 prediction.
void PrunePartitions(const int32_t q[4], bool enabled[4]) {
  // The threshold is a sixteenth of the total SAD. SADs of 100, 100, 300, 300 give t = 50 and d =
  // 400 - 0, so 16x8 is enabled; 100, 100, 100, 400 give t = 43, d = 0 and e = 300, so 8x8 is.
  // Flags are only set here, so evidence adds up over the vectors tried.
  const int32_t t = (q[0] + q[1] + q[2] + q[3]) >> 4;
  const int32_t d =
      std::abs((q[0] + q[1]) - (q[2] + q[3])) - std::abs((q[0] + q[2]) - (q[1] + q[3]));
  const int32_t e = std::abs(q[3] - q[0]) - std::abs(q[2] - q[1]);
  if (d > t)
    enabled[1] = true;
  if (d < -t)
    enabled[2] = true;
  if (std::abs(e) > t && std::abs(d) <= t)
    enabled[3] = true;
}

// Tests the skip vector first and returns at once if it predicts well enough. Otherwise it picks
// the cheapest full-sample start, refines each enabled partition type from there or from its own
// predictor, and keeps the type with the lowest total. On return pred_best holds the luma
// prediction, and mb_type, mv and best_cost describe it.
void AnalyseInter(SwH264Layer *l) {
  SwH264MbWork *work = l->work;
  const int32_t qp = l->qp;
  const SwH264ModeRow &row = SwH264ModeRowFor(qp);
  const int32_t ox = 64 * l->mb_x, oy = 64 * l->mb_y;
  const uint8_t *ref = ReferenceLuma(l);
  const int32_t stride = l->slot_stride[0];
  const uint32_t p16 = SwH264PredictMv(l, 0, 0, 16, 16);
  l->skip_mv = SwH264PredictSkipMv(l);
  const uint32_t skip_mv = l->skip_mv;
  bool enabled[4] = {true, false, false, false};
  const bool prune = l->params.speed < 1;

  int32_t skip_sad = 0x7FFFFFFF;
  const bool skip_tested = InsideBox(l->refine_bounds, ox + MvX(skip_mv), oy + MvY(skip_mv));
  if (skip_tested) {
    int32_t quads[4];
    SwH264PredictLumaAt(ref, stride, skip_mv, 16, 16, l->pred_work);
    skip_sad = SwH264Sad16x16(l->pred_work, 16, work->source, quads);
    if (prune)
      PrunePartitions(quads, enabled);
    // The threshold applies to each quadrant and to each chroma plane, so a small local change is
    // not averaged away. The swap puts the luma prediction in pred_best, because the chroma
    // prediction is written to pred_work.
    if (std::max(std::max(quads[0], quads[1]), std::max(quads[2], quads[3])) < row.skip_threshold) {
      std::swap(l->pred_best, l->pred_work);
      l->mb_type = kMbSkip;
      l->mv[0] = skip_mv;
      PredictChromaInter(l);
      if (SwH264SadBlock(work->source_chroma[0], 8, l->pred_work, 8, 8) < row.skip_threshold &&
          SwH264SadBlock(work->source_chroma[1], 8, l->pred_work + 8, 8, 8) < row.skip_threshold) {
        // Cost 0 goes with kMbSkip, on which AnalyseMacroblock leaves out the intra modes
        // altogether.
        l->best_cost = 0;
        return;
      }
      // Swapping back returns the skip luma prediction to pred_work, where the fallback at the end
      // of this function expects it.
      std::swap(l->pred_best, l->pred_work);
      l->mb_type = kMbP16x16;
    }
  }

  // Start candidates, rounded to full samples, first occurrence kept.
  uint32_t candidates[11];
  // The array has room for the eleven add calls below, so another candidate needs a larger array.
  // The skip vector must be added first, because the cost loop reuses its SAD for index 0.
  int count = 0;
  auto add = [&](uint32_t v) {
    const uint32_t rounded = SwH264MvRound(v);
    for (int i = 0; i < count; ++i)
      if (candidates[i] == rounded)
        return;
    candidates[count++] = rounded;
  };
  if (skip_tested)
    add(skip_mv);
  add(p16);
  add(0);
  if ((l->avail & kMbAvailLeft) && l->mv_left[0] != kNoVector)
    add(l->mv_left[0]);
  if ((l->avail & kMbAvailTop) && l->columns[l->mb_x].mv[0] != kNoVector)
    add(l->columns[l->mb_x].mv[0]);
  if ((l->avail & kMbAvailTopRight) && l->columns[l->mb_x + 1].mv[0] != kNoVector)
    add(l->columns[l->mb_x + 1].mv[0]);
  // In the first column there is no left neighbour to offer a vector, so one of 8 full samples to
  // the right (32 quarter samples) is tried; the first row does the same downwards.
  if (l->mb_x == 0)
    add(PackMv(32, 0));
  if (l->mb_y == 0)
    add(PackMv(0, 32));
  const int32_t d = l->motion_distance;
  if (d != 0) {
    const int32_t(&g)[2][2] = l->global_motion;
    add(ScaledMotion(g[0], d));
    add(ScaledMotion(g[1], d));
    if (d > kNearDistance)
      add(l->far_motion);
  }

  SwH264SearchRequest request;
  request.reference = ref;
  request.stride = stride;
  request.source16 = work->source;
  request.w = request.h = 16;
  request.predictor = p16;
  request.origin_x = ox;
  request.origin_y = oy;
  request.qp = qp;
  request.speed = l->params.speed;
  request.refine_bounds = l->refine_bounds;

  uint32_t start = 0;
  int32_t start_cost = 0x7FFFFFFF;
  // Only a full-sample skip vector survives the rounding unchanged, and only then does skip_sad
  // belong to candidate 0.
  const bool skip_integer = skip_tested && (MvX(skip_mv) & 3) == 0 && (MvY(skip_mv) & 3) == 0;
  for (int i = 0; i < count; ++i) {
    const uint32_t c = candidates[i];
    int32_t cost;
    if (i == 0 && skip_integer) {
      cost = skip_sad + SwH264MvCost(skip_mv, p16, qp);
    } else {
      if (!InsideBox(l->search_bounds, ox + MvX(c), oy + MvY(c)))
        continue;
      int32_t quads[4];
      const uint8_t *at = ref + (MvY(c) >> 2) * stride + (MvX(c) >> 2);
      cost = SwH264Sad16x16(at, stride, work->source, quads) + SwH264MvCost(c, p16, qp);
      if (prune)
        PrunePartitions(quads, enabled);
    }
    if (cost < start_cost) {
      start_cost = cost;
      start = c;
    }
  }

  // 16x16 is always enabled. The other types depend on the pruning flags, which are set only at
  // speeds below 1.
  int32_t best_total = 0xFFFFFF;
  for (int m = 0; m < 4; ++m) {
    if (!enabled[m])
      continue;
    const int32_t w = (m & 2) ? 8 : 16, h = (m & 1) ? 8 : 16;
    int32_t total = (row.lambda_mode * kPartitionBits[m]) >> 4;
    uint32_t vectors[4], differences[4];
    int k = 0;
    for (int32_t py = 0; py < 16; py += h)
      for (int32_t px = 0; px < 16; px += w, ++k) {
        // The predictor can depend on partitions of this macroblock already searched, so each
        // found vector is stored in the cells before the next partition is predicted.
        const uint32_t p = SwH264PredictMv(l, px, py, w, h);
        request.reference = ref + py * stride + px;
        request.source16 = work->source + 16 * py + px;
        request.w = w;
        request.h = h;
        request.predictor = p;
        uint32_t v = m == 0 ? start : SwH264MvRound(p);
        int32_t xy[2] = {ox + MvX(v), oy + MvY(v)};
        int32_t window[4];
        SwH264ClampSearchWindow(xy, window, l->search_bounds, oy + 4 * py, l->vertical_mv_range);
        const uint32_t clamped = PackMv(xy[0] - ox, xy[1] - oy);
        // The start cost holds only for the vector it was measured at. When the window moves the
        // vector, or for the smaller partitions, the cost is measured again with the partition's
        // own size and predictor.
        int32_t cost = (m == 0 && clamped == v) ? start_cost : SwH264IntegerCost(request, clamped);
        v = clamped;
        request.window = window;
        const uint8_t *prediction = nullptr;
        cost = SwH264SearchPartition(request, &v, cost, work->search, &prediction);
        vectors[k] = v;
        differences[k] = SwH264MvSub(v, p);
        total += cost;
        // The search returns a pointer to its prediction, and the next partition uses the same
        // search buffers, so the samples are gathered in partition_pred first.
        SwH264CopyBlock(work->partition_pred + 16 * py + px, 16, prediction, 16, w, h);
        SwH264StorePartitionMv(l, px / 4, py / 4, w / 4, h / 4, v);
      }
    // Clears this type's vectors, so that the predictors of the next type do not see them.
    for (uint32_t &cell : l->cell_mv)
      cell = kNoVector;
    if (total < best_total) {
      best_total = total;
      l->mb_type = m;
      memcpy(l->mv, vectors, sizeof(uint32_t) * static_cast<size_t>(k));
      memcpy(l->mvd, differences, sizeof(uint32_t) * static_cast<size_t>(k));
      memcpy(l->pred_best, work->partition_pred, 256);
    }
  }
  l->best_cost = best_total;
  // The skip vector's SAD is compared without its vector cost, which favours it on near ties. If
  // no levels remain after quantisation, CodeMacroblock can then turn the macroblock into a skip.
  // When the skip vector was not tested, skip_sad is the largest int and this branch is not taken.
  if (l->best_cost > skip_sad) {
    l->mb_type = kMbP16x16;
    l->mv[0] = skip_mv;
    l->mvd[0] = SwH264MvSub(skip_mv, p16);
    l->best_cost = skip_sad + SwH264MvCost(skip_mv, p16, qp);
    // The skip test's prediction is still in pred_work.
    std::swap(l->pred_best, l->pred_work);
  }
}

// The edge samples of plane offset `offset` (0 luma, 16 chroma) that the intra predictors read;
// null where the neighbour is not available.
const uint8_t *TopEdge(const SwH264Layer *l, int32_t offset) {
  return (l->avail & kMbAvailTop) ? l->columns[l->mb_x].edge + offset : nullptr;
}
const uint8_t *LeftEdge(const SwH264Layer *l, int32_t offset) {
  return (l->avail & kMbAvailLeft) ? l->edge_left + offset : nullptr;
}

void AnalyseIntra16(SwH264Layer *l) {
  const SwH264ModeRow &row = SwH264ModeRowFor(l->qp);
  l->i16_mode = SwH264GuessIntra16Mode(l->work->source, l->avail, l->qp);
  SwH264PredictIntra16(l->pred_work, LeftEdge(l, 0), TopEdge(l, 0), l->i16_mode);
  int32_t quads[4];
  const int32_t cost =
      SwH264Sad16x16(l->pred_work, 16, l->work->source, quads) + row.intra16_penalty +
      ((row.lambda_mode * SwH264UeBits(static_cast<uint32_t>(l->i16_mode) + 1)) >> 4);
  if (cost < l->best_cost) {
    l->best_cost = cost;
    l->mb_type = kMbI16x16;
    std::swap(l->pred_best, l->pred_work);
  }
}

// Availability (decoder bits) of raster 4x4 block b's neighbours in decoding order.
uint32_t BlockAvailability(uint32_t avail, int b) {
  const int x = b & 3, y = b >> 2;
  uint32_t bits = 0;
  if (x > 0 || (avail & kMbAvailLeft))
    bits |= kAvailLeft;
  if (y > 0 || (avail & kMbAvailTop))
    bits |= kAvailAbove;
  if ((x > 0 && y > 0) || (x == 0 && y > 0 && (avail & kMbAvailLeft)) ||
      (y == 0 && x > 0 && (avail & kMbAvailTop)) || (x == 0 && y == 0 && (avail & kMbAvailTopLeft)))
    bits |= kAvailAboveLeft;
  // Inside the macroblock the above-right block must have been decoded earlier. Block 6 may use
  // block 3 (index 5 before 6), but block 5 may not use block 2 (index 4 after 3). In the right
  // column below row 0 that block belongs to the next macroblock, so it is unavailable.
  bool above_right;
  if (y == 0)
    above_right = x < 3 ? (avail & kMbAvailTop) != 0 : (avail & kMbAvailTopRight) != 0;
  else
    above_right = x < 3 && kDecodeIndex[4 * (y - 1) + x + 1] < kDecodeIndex[b];
  if (above_right)
    bits |= kAvailAboveRight;
  return bits;
}

// Decides and reconstructs the sixteen blocks in a private area, since each block predicts from
// the reconstruction of earlier ones. The picture is written only if the whole macroblock beats
// best_cost.
void AnalyseIntra4(SwH264Layer *l) {
  SwH264MbWork *work = l->work;
  const SwH264ModeRow &row = SwH264ModeRowFor(l->qp);
  // The macroblock with its neighbour samples: row 0 holds the corner, the top and the
  // top-right samples, column 3 the left ones.
  constexpr int32_t kStride = 32;
  alignas(16) uint8_t area[17 * kStride];
  uint8_t *origin = area + kStride + 4;
  // The edges are copied whether or not the neighbours are available; the bits from
  // BlockAvailability tell the decision which of them count.
  const uint8_t *top = l->columns[l->mb_x].edge;
  memcpy(origin - kStride, top, 16);
  if (l->avail & kMbAvailTopRight)
    memcpy(origin - kStride + 16, l->columns[l->mb_x + 1].edge, 4);
  else
    memset(origin - kStride + 16, top[15], 4);
  origin[-kStride - 1] = l->edge_corner[0];
  for (int y = 0; y < 16; ++y)
    origin[y * kStride - 1] = l->edge_left[y];

  int32_t cost = row.intra4_penalty;
  const int32_t penalty = (3 * row.lambda_mode) >> 4;
  uint32_t mask = 0;
  int8_t modes[16];
  int8_t rems[16];
  for (int k = 0; k < 16; ++k) {
    // Turns decoding order into a raster index, the inverse of kDecodeIndex: k = 4 gives block 2
    // and k = 13 gives block 11.
    const int b = (k & 1) + ((k >> 1) & 1) * 4 + ((k >> 2) & 1) * 2 + (k >> 3) * 8;
    const int x = b & 3, y = b >> 2;
    const int32_t left_mode = x > 0 ? modes[b - 1] : l->i4_left[y];
    const int32_t top_mode = y > 0 ? modes[b - 4] : l->columns[l->mb_x].i4[x];
    // A missing neighbour (-1) makes the prediction DC, mode 2; otherwise the smaller mode is
    // predicted, as H.264 prescribes.
    const int32_t predicted = (left_mode < 0 || top_mode < 0) ? 2 : std::min(left_mode, top_mode);
    uint8_t *dst = origin + 4 * y * kStride + 4 * x;
    const uint8_t *source = work->source + 16 * 4 * y + 4 * x;
    const int32_t decision = SwH264Intra4Decide(source, dst, kStride,
                                                BlockAvailability(l->avail, b), predicted, penalty);
    // The decision packs the mode in the low four bits and the cost above them, and leaves the
    // chosen prediction at dst.
    const int32_t mode = decision & 15;
    const int32_t block_cost = decision >> 4;
    modes[b] = static_cast<int8_t>(mode);
    // The remaining mode number skips the predicted one: with 2 predicted, mode 5 is sent as 4,
    // mode 1 as 1, and mode 2 as -1, the flag alone.
    rems[b] = static_cast<int8_t>(mode == predicted ? -1 : mode > predicted ? mode - 1 : mode);
    int16_t *levels = work->luma_levels[b];
    memset(levels, 0, 32);
    // A block at or below the threshold keeps zero levels, and its prediction then serves as the
    // reconstruction for later blocks.
    if (block_cost > row.intra4_code_threshold) {
      int16_t coefficients[16];
      uint8_t pred16[64];
      for (int r = 0; r < 4; ++r)
        memcpy(pred16 + 16 * r, dst + r * kStride, 4);
      SwH264ForwardTransform4x4(source, 16, pred16, coefficients);
      if (SwH264QuantizeBlock(coefficients, levels, l->quant_luma, 0) > 0) {
        SwH264ReconstructBlock(dst, kStride, levels, l->qp);
        mask |= 0x8000u >> b;
      }
    }
    cost += block_cost;
  }
  if (cost < l->best_cost) {
    l->best_cost = cost;
    l->mb_type = kMbI4x4;
    l->coded_mask = mask;
    memcpy(l->i4_modes, modes, sizeof(modes));
    memcpy(l->i4_rem, rems, sizeof(rems));
    // The luma is now final in the picture, so CodeResidual only derives the coded block pattern
    // for this type and does not touch pred_best.
    for (int y = 0; y < 16; ++y)
      memcpy(l->mb_luma + y * l->current.stride[0], origin + y * kStride, 16);
  }
}

void PredictChromaIntra(SwH264Layer *l) {
  // Intra 16x16 numbers its modes vertical 0, horizontal 1, DC 2, while chroma uses DC 0,
  // horizontal 1, vertical 2. The chroma mode therefore follows the luma direction and needs the
  // same neighbours.
  const int32_t mode = l->i16_mode == 0 ? 2 : l->i16_mode == 1 ? 1 : 0;
  SwH264PredictIntraChroma(l->pred_work, LeftEdge(l, 16), TopEdge(l, 16), mode);
}

// coded_block_pattern bit of each 8x8 quadrant from the raster block mask (bit 15 block 0): the
// quadrants' blocks are 0 1 4 5, 2 3 6 7, 8 9 12 13 and 10 11 14 15.
uint32_t LumaCbp(uint32_t mask) {
  // Block 11 alone, for example, is 0x8000 >> 11 = 0x0010, which falls in the last group and gives
  // 8.
  return ((mask & 0xCC00u) ? 1u : 0u) | ((mask & 0x3300u) ? 2u : 0u) |
         ((mask & 0x00CCu) ? 4u : 0u) | ((mask & 0x0033u) ? 8u : 0u);
}

// Local copies of the layer's pointers and strides: the byte stores could alias the layer, which
// would reload them for every row.
void CopyPrediction(SwH264Layer *l) {
  uint8_t *luma = l->mb_luma, *cb = l->mb_cb, *cr = l->mb_cr;
  const uint8_t *pred_luma = l->pred_best, *pred_chroma = l->pred_work;
  const int32_t ys = l->current.stride[0], cbs = l->current.stride[1], crs = l->current.stride[2];
  for (int y = 0; y < 16; ++y)
    memcpy(luma + y * ys, pred_luma + 16 * y, 16);
  for (int y = 0; y < 8; ++y) {
    memcpy(cb + y * cbs, pred_chroma + 16 * y, 8);
    memcpy(cr + y * crs, pred_chroma + 16 * y + 8, 8);
  }
}

// Needs luma in pred_best and chroma in pred_work, and writes the reconstruction to the current
// picture. A base-mode macroblock is labelled kMbI16x16 but takes the inter path, without a
// separate luma DC block.
void CodeResidual(SwH264Layer *l) {
  SwH264MbWork *work = l->work;
  const int32_t type = l->mb_type;
  uint32_t cbp;
  if (type == kMbI4x4) {
    cbp = LumaCbp(l->coded_mask);
  } else if (type == kMbI16x16 && !l->base_mode) {
    const uint32_t mask = SwH264QuantizeIntra16Luma(work->source, l->pred_best, work->luma_levels,
                                                    work->luma_dc_levels, l->quant_luma);
    SwH264ReconstructIntra16Luma(l->mb_luma, l->current.stride[0], l->pred_best, work->luma_levels,
                                 work->luma_dc_levels, mask, l->qp);
    // Intra 16x16 signals its AC levels for all quadrants or none. The luma DC levels are sent in
    // either case, so they do not affect the pattern.
    cbp = mask ? 15 : 0;
  } else {
    const uint32_t mask =
        SwH264QuantizeInterLuma(work->source, l->pred_best, work->luma_levels, l->quant_luma);
    SwH264ReconstructInterLuma(l->mb_luma, l->current.stride[0], l->pred_best, work->luma_levels,
                               mask, l->qp);
    cbp = LumaCbp(mask);
  }
  uint32_t chroma_ac = 0;
  bool chroma_dc = false;
  uint8_t *chroma_dst[2] = {l->mb_cb, l->mb_cr};
  for (int p = 0; p < 2; ++p) {
    bool dc_coded = false;
    const uint32_t mask =
        SwH264QuantizeChroma(work->source_chroma[p], l->pred_work + 8 * p, work->chroma_levels[p],
                             work->chroma_dc_levels[p], &dc_coded, l->quant_chroma);
    SwH264ReconstructChroma(chroma_dst[p], l->current.stride[1 + p], l->pred_work + 8 * p,
                            work->chroma_levels[p], work->chroma_dc_levels[p], mask, dc_coded,
                            l->quant_chroma.qp);
    chroma_ac |= mask;
    chroma_dc |= dc_coded;
  }
  // Chroma takes bits 4 and 5: 2 when either plane has AC levels, 1 for DC only. Luma quadrant 0
  // with chroma DC alone gives 1 + 16 = 17.
  cbp |= (chroma_ac ? 2u : chroma_dc ? 1u : 0u) << 4;
  l->cbp = static_cast<int32_t>(cbp);
}

// Fills the macroblock's own vectors for its neighbours once the type is final; intra cells get
// kNoVector. Skip must be handled before the bit tests, as -1 would read as 8x8.
void SetCells(SwH264Layer *l) {
  const int32_t type = l->mb_type;
  if (type >= kMbI4x4) {
    for (uint32_t &cell : l->cell_mv)
      cell = kNoVector;
    return;
  }
  if (type == kMbSkip) {
    for (uint32_t &cell : l->cell_mv)
      cell = l->mv[0];
    return;
  }
  const int32_t w = (type & 2) ? 2 : 4, h = (type & 1) ? 2 : 4;
  int k = 0;
  for (int y = 0; y < 4; y += h)
    for (int x = 0; x < 4; x += w, ++k)
      SwH264StorePartitionMv(l, x, y, w, h, l->mv[k]);
}

// Leaves the macroblock's unfiltered edges, modes, vectors and counts for its neighbours.
void UpdateNeighbourStores(SwH264Layer *l) {
  SwH264ColumnStore &column = l->columns[l->mb_x];
  const int32_t ys = l->current.stride[0], cs = l->current.stride[1];
  // The column still holds the macroblock above, whose last samples are the above-left corner of
  // the next macroblock, so they are saved before being overwritten. The same order applies to
  // mv_corner below.
  l->edge_corner[0] = column.edge[15];
  l->edge_corner[1] = column.edge[23];
  l->edge_corner[2] = column.edge[31];
  memcpy(column.edge, l->mb_luma + 15 * ys, 16);
  memcpy(column.edge + 16, l->mb_cb + 7 * cs, 8);
  memcpy(column.edge + 24, l->mb_cr + 7 * l->current.stride[2], 8);
  // Local pointers, as in CopyPrediction.
  const uint8_t *luma = l->mb_luma, *cb = l->mb_cb, *cr = l->mb_cr;
  const int32_t crs = l->current.stride[2];
  uint8_t *left = l->edge_left;
  for (int y = 0; y < 16; ++y)
    left[y] = luma[y * ys + 15];
  for (int y = 0; y < 8; ++y) {
    left[16 + y] = cb[y * cs + 7];
    left[24 + y] = cr[y * crs + 7];
  }
  const bool intra4 = l->mb_type == kMbI4x4;
  for (int i = 0; i < 4; ++i) {
    // Any type other than intra 4x4 counts as DC (2) when a neighbour predicts its mode.
    column.i4[i] = intra4 ? l->i4_modes[12 + i] : 2;
    l->i4_left[i] = intra4 ? l->i4_modes[4 * i + 3] : 2;
  }
  l->mv_corner = column.mv[3];
  for (int i = 0; i < 4; ++i) {
    column.mv[i] = l->cell_mv[12 + i];
    l->mv_left[i] = l->cell_mv[4 * i + 3];
    column.nnz[i] = l->nnz[12 + i];
    l->nnz_left[i] = l->nnz[4 * i + 3];
  }
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < 2; ++i) {
      // Chroma counts follow the 16 luma ones as two 2x2 groups. For Cr the bottom row is entries
      // 22 and 23 and the right column 21 and 23.
      column.nnz[4 + 2 * p + i] = l->nnz[16 + 4 * p + 2 + i];
      l->nnz_left[4 + 2 * p + i] = l->nnz[16 + 4 * p + 2 * i + 1];
    }
}

void CodeMacroblock(SwH264Layer *l, int32_t nal_type) {
  if (l->mb_type != kMbSkip) {
    CodeResidual(l);
    // A 16x16 macroblock with the skip vector and no levels carries nothing a skip would not, so
    // it becomes one. This has to come before SetCells and the writer, which act on the final
    // type.
    if (l->mb_type == kMbP16x16 && l->cbp == 0 && l->mv[0] == l->skip_mv && l->slice_type == 0)
      l->mb_type = kMbSkip;
  }
  SetCells(l);
  if (l->mb_type == kMbSkip) {
    l->skip_run += 1;
    l->skip_count += 1;
    // A skip does not go through the macroblock writer, so its counts are cleared here before the
    // neighbour stores copy them.
    memset(l->nnz, 0, sizeof(l->nnz));
    l->cbp = 0;
    CopyPrediction(l);
  } else {
    SwH264WriteMacroblock(l, nal_type, l->base_mode != 0);
  }
  UpdateNeighbourStores(l);
}

// Chooses the prediction by cost and forms it, luma in pred_best and chroma in pred_work.
void AnalyseMacroblock(SwH264Layer *l) {
  if (l->slice_type == 0)
    AnalyseInter(l);
  if (l->mb_type != kMbSkip) {
    AnalyseIntra16(l);
    if (l->params.speed < 2 || l->slice_type == 2)
      AnalyseIntra4(l);
  }
  if (l->mb_type < kMbI4x4) {
    // Only the first partition's vector feeds the running motion, and only if inter prediction
    // won.
    SwH264UpdateGlobalMv(l, l->mv[0]);
    // An accepted skip predicted its chroma already, for the skip test.
    if (l->mb_type != kMbSkip)
      PredictChromaInter(l);
  } else {
    PredictChromaIntra(l);
  }
}

} // namespace

// Large differences along the rows with small ones down the columns suggest vertical prediction
// (0), the reverse horizontal (1), otherwise DC (2). At QP 30, h = 100 and v = 12 pass, as 100 > 3
// * 22 and 12 < 120. The mask allows 0 only with a top neighbour and 1 only with a left one; DC
// needs neither.
int32_t SwH264GuessIntra16Mode(const uint8_t *s, uint32_t avail, int32_t qp) {
  static const uint8_t kModeMask[8] = {4, 5, 6, 7, 4, 5, 6, 15};
  const uint8_t allowed = kModeMask[avail & 7];
  auto at = [s](int r, int c) { return static_cast<int32_t>(s[16 * r + c]); };
  const int32_t h = std::abs(at(0, 0) - at(0, 15)) + std::abs(at(8, 0) - at(8, 15)) +
                    std::abs(at(15, 0) - at(15, 15));
  const int32_t v = std::abs(at(0, 0) - at(15, 0)) + std::abs(at(0, 8) - at(15, 8)) +
                    std::abs(at(0, 15) - at(15, 15));
  if (h > 3 * (v + 10) && v < 150 - qp && (allowed & 1))
    return 0;
  if (v > 3 * (h + 10) && h < 150 - qp && (allowed & 2))
    return 1;
  return 2;
}

// Call before the picture's macroblocks are analysed. A distance below 1 is stored as 0, unknown,
// which drops the running vectors from the candidates and stops their update.
void SwH264StartMotion(SwH264Layer *l, int32_t distance) {
  l->motion_distance = distance >= 1 ? distance : 0;
  // Under one steady motion the small- and large-motion vectors settle either side of it, and far
  // off their fraction of a quarter sample a picture puts both beyond the search's reach.
  l->far_motion = distance > kNearDistance
                      ? SwH264EstimateFarMotion(l, ScaledMotion(l->global_motion[0], distance),
                                                ScaledMotion(l->global_motion[1], distance))
                      : 0;
}

void SwH264UpdateGlobalMv(SwH264Layer *l, uint32_t found) {
  const int32_t d = l->motion_distance;
  if (d == 0 || d > kNearDistance)
    return;
  // Brings the vector to one picture's motion in 1/64 quarter samples: 6 quarter samples over 2
  // pictures give 64 * 6 / 2 = 192. The return above also keeps d = 0 out of this division.
  const int64_t v[2] = {64 * MvX(found) / d, 64 * MvY(found) / d};
  auto norm = [](const int64_t u[2]) { return u[0] * u[0] + u[1] * u[1]; };
  int32_t(&g)[2][2] = l->global_motion;
  const int64_t g0[2] = {g[0][0], g[0][1]}, g1[2] = {g[1][0], g[1][1]};
  auto blend = [&v](int32_t motion[2]) {
    // Each update moves the running vector 1/64 of the way, with rounding: from 0 towards 192 it
    // becomes (192 + 32) >> 6 = 3.
    for (int k = 0; k < 2; ++k)
      motion[k] = static_cast<int32_t>((63 * int64_t{motion[k]} + v[k] + 32) >> 6);
  };
  // Both tests use the lengths from before any blending. A vector shorter than the large one pulls
  // the small one, one at least as long as the small one pulls the large one, and one in between
  // pulls both.
  if (norm(v) < norm(g1))
    blend(g[0]);
  if (norm(g0) <= norm(v))
    blend(g[1]);
}

// The caller sets mb_x, mb_y and mb_index to agree with each other, and the slice bounds, before
// the call.
void SwH264EncodeMacroblock(SwH264Layer *l, int32_t nal_type) {
  l->avail = ComputeAvail(l);
  const int32_t ys = l->current.stride[0], cs = l->current.stride[1];
  l->mb_luma = l->current.plane[0] + 16 * l->mb_y * ys + 16 * l->mb_x;
  l->mb_cb = l->current.plane[1] + 8 * l->mb_y * cs + 8 * l->mb_x;
  l->mb_cr = l->current.plane[2] + 8 * l->mb_y * l->current.stride[2] + 8 * l->mb_x;
  CopySource(l);
  l->best_cost = 0x7FFFFFFF;
  l->mb_type = kMbP16x16;
  // Analysis swaps these two pointers, so they are set afresh for each macroblock.
  l->pred_best = l->work->pred[0];
  l->pred_work = l->work->pred[1];
  for (uint32_t &cell : l->cell_mv)
    cell = kNoVector;
  l->base_mode = SwH264UsesBaseMode(l, nal_type);
  if (l->base_mode) {
    l->mb_type = kMbI16x16;
    SwH264PredictBaseMode(l);
  } else {
    AnalyseMacroblock(l);
  }
  CodeMacroblock(l, nal_type);
  if (!l->deblocking_disabled) {
    // With two or more threads the edges shared with the preceding slice are left unfiltered here:
    // the left edge of the slice's first macroblock and the top edges of its first mbw
    // macroblocks. With one thread only the picture's borders are excluded.
    const bool several = l->config.thread_count >= 2;
    const bool filter_left = l->mb_x > 0 && !(several && l->mb_index == l->slice_first_mb);
    const bool filter_top = l->mb_y > 0 && !(several && l->mb_index < l->slice_first_mb + l->mbw);
    SwH264DeblockMacroblock(l, l->last_qp, filter_left, filter_top);
  }
}
