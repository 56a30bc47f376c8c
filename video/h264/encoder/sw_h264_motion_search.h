// Motion estimation of one partition against reference slot 0: a greedy small-diamond search on
// full samples with a diagonal step, then a seven-point half/quarter-sample refinement; the
// vector predictor of a partition over the neighbour vector stores. Vectors are packed
// (sw_h264_layer.h); bounds and windows are absolute: vector plus the macroblock's position. The
// slice's thread.
#ifndef VIDEO_H264_ENCODER_SW_H264_MOTION_SEARCH_H_
#define VIDEO_H264_ENCODER_SW_H264_MOTION_SEARCH_H_

#include <cstdint>

#include "video/h264/encoder/sw_h264_layer.h"

// Packed-vector arithmetic per 16-bit half.
uint32_t SwH264MvAdd(uint32_t a, uint32_t b);
uint32_t SwH264MvSub(uint32_t a, uint32_t b);
// Each component rounded to a full sample: (v + 1) & ~3.
uint32_t SwH264MvRound(uint32_t v);
// (lambda_mv[qp] * bits of se(dx) and se(dy)) >> 4 of v - predictor.
int32_t SwH264MvCost(uint32_t v, uint32_t predictor, int32_t qp);

// Predictor (ITU-T H.264 8.4.1.3) of the partition at (px, py), w x h samples, inside the
// macroblock, from the neighbour stores and the cells of the partitions already chosen.
uint32_t SwH264PredictMv(const SwH264Layer *layer, int32_t px, int32_t py, int32_t w, int32_t h);
// The P_Skip vector (8.4.1.1).
uint32_t SwH264PredictSkipMv(const SwH264Layer *layer);
// Records v in the macroblock's cells (4x4-block units).
void SwH264StorePartitionMv(SwH264Layer *layer, int32_t x4, int32_t y4, int32_t w4, int32_t h4,
                            uint32_t v);

// Clamps the absolute start into the bounds (vertically also within vertical_range quarter
// samples of y_abs, the partition's absolute row in quarter samples) and makes the +-32 sample
// window around it.
void SwH264ClampSearchWindow(int32_t start[2], int32_t window[4], const int32_t bounds[4],
                             int32_t y_abs, int32_t vertical_range);

struct SwH264SearchRequest {
  const uint8_t *reference; // reference luma at the partition's place for vector (0, 0)
  int32_t stride;
  const uint8_t *source16; // the partition's source, 16-wide
  int32_t w;
  int32_t h;
  uint32_t predictor;
  int32_t origin_x; // the macroblock's position in quarter samples
  int32_t origin_y;
  int32_t qp;
  int32_t speed;
  const int32_t *window;
  const int32_t *refine_bounds;
};
// Searches from *vector, whose cost is initial_cost; leaves the final vector in *vector and its
// prediction (16-wide) in one of the four blocks, returned in *prediction; returns SAD + MVCOST.
int32_t SwH264SearchPartition(const SwH264SearchRequest &request, uint32_t *vector,
                              int32_t initial_cost, uint8_t (*blocks)[256],
                              const uint8_t **prediction);
// SAD + MVCOST of a full-sample vector.
int32_t SwH264IntegerCost(const SwH264SearchRequest &request, uint32_t vector);

// For a picture whose reference lies far back: the full-sample vector within 12 samples of `a` or
// `b` (the running vectors taken to its distance) that best predicts a sparse grid of the
// picture's whole macroblocks; 0 when none can be tried.
uint32_t SwH264EstimateFarMotion(const SwH264Layer *layer, uint32_t a, uint32_t b);

// Luma prediction of a w x h block at a quarter-sample vector into a 16-wide buffer; reference
// at the block's place for vector (0, 0).
void SwH264PredictLumaAt(const uint8_t *reference, int32_t stride, uint32_t vector, int32_t w,
                         int32_t h, uint8_t *dst16);

#endif // VIDEO_H264_ENCODER_SW_H264_MOTION_SEARCH_H_
