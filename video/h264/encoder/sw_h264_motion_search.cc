/*
 * Predicts motion vectors from the coded neighbours, prices candidates as SAD plus rate, and
 * searches a partition on full samples, then half and quarter ones. Vectors are packed pairs in
 * quarter samples, so a full sample is 4. Prediction reads the layer's cell and edge stores, so
 * SwH264StorePartitionMv must record a partition before the next one is predicted.
 * SwH264EstimateFarMotion works apart from this, judging one vector for the whole picture on a
 * grid of sample macroblocks.
 */
#include "video/h264/encoder/sw_h264_motion_search.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "video/h264/encoder/sw_h264_bit_writer.h"
#include "video/h264/encoder/sw_h264_kernels.h"
#include "video/h264/encoder/sw_h264_mode_tables.h"

namespace {

struct Neighbour {
  bool available;
  bool has_vector;
  uint32_t mv;
};

// The vector at 4x4 cell (cx, cy) relative to the macroblock, cx -1..4, cy -1..3.
Neighbour CellAt(const SwH264Layer *layer, int32_t cx, int32_t cy) {
  bool available;
  uint32_t v = kNoVector;
  if (cy < 0) {
    if (cx < 0) {
      available = (layer->avail & kMbAvailTopLeft) != 0;
      v = layer->mv_corner;
    } else if (cx < 4) {
      available = (layer->avail & kMbAvailTop) != 0;
      if (available)
        v = layer->columns[layer->mb_x].mv[cx];
    } else {
      available = (layer->avail & kMbAvailTopRight) != 0;
      if (available)
        v = layer->columns[layer->mb_x + 1].mv[0];
    }
  } else if (cx < 0) {
    available = (layer->avail & kMbAvailLeft) != 0;
    v = layer->mv_left[cy];
  } else if (cx < 4) {
    available = true;
    // Not checked for being coded: for 8x8 partitions in coding order, the cell up and right of
    // the third, (2, 1), is already stored, and that of the fourth falls outside at cx 4.
    v = layer->cell_mv[4 * cy + cx];
  } else {
    available = false; // right of the macroblock: not coded yet
  }
  Neighbour n;
  n.available = available;
  n.has_vector = available && v != kNoVector;
  n.mv = n.has_vector ? v : 0;
  return n;
}

int32_t Median(int32_t a, int32_t b, int32_t c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// With just the left neighbour available its vector is the result. Otherwise a lone vector wins,
// and missing ones count as 0 in the median: (8, 0), (4, 4) and none give (4, 0).
uint32_t MedianPredict(const Neighbour &a, Neighbour b, Neighbour c) {
  if (!b.available && !c.available && a.available) {
    b = a;
    c = a;
  }
  const int count = a.has_vector + b.has_vector + c.has_vector;
  if (count == 1)
    return a.has_vector ? a.mv : b.has_vector ? b.mv : c.mv;
  return PackMv(Median(MvX(a.mv), MvX(b.mv), MvX(c.mv)), Median(MvY(a.mv), MvY(b.mv), MvY(c.mv)));
}

int32_t Sad(const SwH264SearchRequest &r, const uint8_t *block16, uint32_t v) {
  const uint8_t *ref = r.reference + (MvY(v) >> 2) * r.stride + (MvX(v) >> 2);
  return SwH264SadBlock(ref, r.stride, block16, r.w, r.h);
}

bool Inside(const int32_t box[4], int32_t x, int32_t y) {
  return x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3];
}

// Right, left, down, up. SwH264SearchPartition relies on this pairing to pick a side of each axis.
const int32_t kStepX[4] = {4, -4, 0, 0};
const int32_t kStepY[4] = {0, 0, 4, -4};

} // namespace

uint32_t SwH264MvAdd(uint32_t a, uint32_t b) { return PackMv(MvX(a) + MvX(b), MvY(a) + MvY(b)); }
uint32_t SwH264MvSub(uint32_t a, uint32_t b) { return PackMv(MvX(a) - MvX(b), MvY(a) - MvY(b)); }
// To the nearest full sample, halves going down: 3 becomes 4, 2 becomes 0 and -2 becomes -4.
uint32_t SwH264MvRound(uint32_t v) { return PackMv((MvX(v) + 1) & ~3, (MvY(v) + 1) & ~3); }

// lambda_mv counts sixteenths: 40 with 6 bits adds 240 >> 4 = 15 to the SAD.
int32_t SwH264MvCost(uint32_t v, uint32_t predictor, int32_t qp) {
  const uint32_t d = SwH264MvSub(v, predictor);
  return (SwH264ModeRowFor(qp).lambda_mv * (SwH264SeBits(MvX(d)) + SwH264SeBits(MvY(d)))) >> 4;
}

uint32_t SwH264PredictMv(const SwH264Layer *layer, int32_t px, int32_t py, int32_t w, int32_t h) {
  const int32_t x4 = px / 4, y4 = py / 4, w4 = w / 4;
  const Neighbour a = CellAt(layer, x4 - 1, y4);
  const Neighbour b = CellAt(layer, x4, y4 - 1);
  Neighbour c = CellAt(layer, x4 + w4, y4 - 1);
  // The upper-left cell stands in; for the 8x8 partition at (8, 8) that is cell (1, 1).
  if (!c.available)
    c = CellAt(layer, x4 - 1, y4 - 1);
  // The two halves lean on different neighbours: of 16x8 the upper takes b and the lower a, of
  // 8x16 the left takes a and the right c. Without that vector the median decides.
  if (w == 16 && h == 8) {
    if (y4 == 0 && b.has_vector)
      return b.mv;
    if (y4 != 0 && a.has_vector)
      return a.mv;
  } else if (w == 8 && h == 16) {
    if (x4 == 0 && a.has_vector)
      return a.mv;
    if (x4 != 0 && c.has_vector)
      return c.mv;
  }
  return MedianPredict(a, b, c);
}

uint32_t SwH264PredictSkipMv(const SwH264Layer *layer) {
  const Neighbour a = CellAt(layer, -1, 0);
  const Neighbour b = CellAt(layer, 0, -1);
  if (!a.available || !b.available)
    return 0;
  // An available neighbour without a vector does not force zero; a stored zero vector does.
  if ((a.has_vector && a.mv == 0) || (b.has_vector && b.mv == 0))
    return 0;
  return SwH264PredictMv(layer, 0, 0, 16, 16);
}

void SwH264StorePartitionMv(SwH264Layer *layer, int32_t x4, int32_t y4, int32_t w4, int32_t h4,
                            uint32_t v) {
  for (int32_t y = y4; y < y4 + h4; ++y)
    for (int32_t x = x4; x < x4 + w4; ++x)
      layer->cell_mv[4 * y + x] = v;
}

void SwH264ClampSearchWindow(int32_t start[2], int32_t window[4], const int32_t bounds[4],
                             int32_t y_abs, int32_t vertical_range) {
  // All in quarter samples at absolute positions. With y_abs 640, a vertical range of 256 and wide
  // enough bounds, the box spans 384 to 896; a start at 1000 moves to 896 and the window becomes
  // 768 to 896.
  const int32_t box[4] = {bounds[0], std::max(bounds[1], y_abs - vertical_range), bounds[2],
                          std::min(bounds[3], y_abs + vertical_range)};
  start[0] = std::clamp(start[0], box[0], box[2]);
  // std::clamp needs low <= high, so when the bounds and the vertical range do not meet, the box
  // collapses to its top edge.
  start[1] = std::clamp(start[1], box[1], std::max(box[1], box[3]));
  window[0] = std::max(box[0], start[0] - 128);
  window[1] = std::max(box[1], start[1] - 128);
  window[2] = std::min(box[2], start[0] + 128);
  window[3] = std::min(std::max(box[1], box[3]), start[1] + 128);
}

int32_t SwH264IntegerCost(const SwH264SearchRequest &r, uint32_t v) {
  return Sad(r, r.source16, v) + SwH264MvCost(v, r.predictor, r.qp);
}

uint32_t SwH264EstimateFarMotion(const SwH264Layer *layer, uint32_t a, uint32_t b) {
  constexpr int32_t kReach = 12; // full samples either way of each running vector
  constexpr int32_t kWantedSamples = 64, kMaxSamples = 128;
  const int32_t full_w = layer->config.width / 16, full_h = layer->config.height / 16;
  int32_t step = 1;
  // The grid is spaced for about 64 samples: 1280x720 has 80 x 45 whole macroblocks, step becomes
  // 8 and 10 x 6 = 60 are taken.
  while (step * step * kWantedSamples < full_w * full_h)
    ++step;
  alignas(16) uint8_t blocks[kMaxSamples][256];
  int32_t places[kMaxSamples][2];
  int32_t samples = 0;
  const SwH264Planes &source = layer->source;
  for (int32_t my = step / 2; my < full_h; my += step)
    for (int32_t mx = step / 2; mx < full_w && samples < kMaxSamples; mx += step, ++samples) {
      for (int r = 0; r < 16; ++r)
        std::copy_n(source.plane[0] + (16 * my + r) * source.stride[0] + 16 * mx, 16,
                    blocks[samples] + 16 * r);
      places[samples][0] = mx;
      places[samples][1] = my;
    }
  const uint8_t *reference = layer->slots[0][0];
  const int32_t stride = layer->slot_stride[0];
  const int32_t *bounds = layer->search_bounds;
  const int32_t y_range = layer->vertical_mv_range / 4;
  int64_t best_cost = INT64_MAX;
  uint32_t best = 0;
  for (uint32_t around : {a, b}) {
    const int32_t cx = MvX(around) / 4, cy = MvY(around) / 4;
    for (int32_t dy = std::max(cy - kReach, -y_range); dy <= std::min(cy + kReach, y_range); ++dy)
      for (int32_t dx = cx - kReach; dx <= cx + kReach; ++dx) {
        int64_t sad = 0;
        int32_t counted = 0;
        for (int32_t k = 0; k < samples; ++k) {
          const int32_t mx = places[k][0], my = places[k][1];
          // Absolute quarter-sample position, 64 to a macroblock; the test below keeps the SAD
          // from reading reference blocks outside the bounds.
          const int32_t ox = 64 * mx + 4 * dx, oy = 64 * my + 4 * dy;
          if (ox < bounds[0] || ox > bounds[2] || oy < bounds[1] || oy > bounds[3])
            continue;
          int32_t quads[4];
          sad += SwH264Sad16x16(reference + (16 * my + dy) * stride + 16 * mx + dx, stride,
                                blocks[k], quads);
          ++counted;
        }
        // A vector that leaves most of the grid outside the picture is not judged on the rest.
        if (counted == 0 || 4 * counted < samples)
          continue;
        // The mean SAD, scaled by 1024 to keep its fraction, makes vectors with different numbers
        // of counted macroblocks comparable.
        const int64_t cost = sad * 1024 / counted;
        if (cost < best_cost) {
          best_cost = cost;
          best = PackMv(4 * dx, 4 * dy);
        }
      }
  }
  return best;
}

void SwH264PredictLumaAt(const uint8_t *reference, int32_t stride, uint32_t vector, int32_t w,
                         int32_t h, uint8_t *dst16) {
  const int32_t x = MvX(vector), y = MvY(vector);
  SwH264InterpolateLuma(reference + (y >> 2) * stride + (x >> 2), stride, dst16, w, h, x & 3,
                        y & 3);
}

// *vector must be on full samples, and initial_cost measured as SwH264IntegerCost does, since
// candidates are compared with it. blocks needs four buffers; *prediction ends up pointing into
// them, so it lives no longer than they do. Returns the best cost, rate included.
int32_t SwH264SearchPartition(const SwH264SearchRequest &r, uint32_t *vector, int32_t initial_cost,
                              uint8_t (*blocks)[256], const uint8_t **prediction) {
  const int32_t ox = r.origin_x, oy = r.origin_y;
  int32_t cx = MvX(*vector), cy = MvY(*vector);
  int32_t best = initial_cost;
  int32_t around[4];
  auto cost_at = [&](int32_t x, int32_t y) -> int32_t {
    // Outside the window the cost is the largest int32_t, which can never beat best, and the
    // reference is not read.
    if (!Inside(r.window, ox + x, oy + y))
      return 0xFFFF + 0x7FFF0000;
    return SwH264IntegerCost(r, PackMv(x, y));
  };
  for (;;) {
    int32_t k = 0;
    // The search stops after four failed steps from the final centre, one in each direction:
    // their costs are the four neighbours' costs.
    for (int32_t count = 4; count > 0;) {
      // A successful step keeps its direction k, so the search runs on along a good line before it
      // turns.
      const int32_t cost = cost_at(cx + kStepX[k], cy + kStepY[k]);
      if (cost < best) {
        best = cost;
        cx += kStepX[k];
        cy += kStepY[k];
        count = 4;
      } else {
        around[k] = cost;
        k = (k + 1) & 3;
        --count;
      }
    }
    const int32_t hx = around[1] < around[0] ? 1 : 0;
    const int32_t vy = around[3] < around[2] ? 3 : 2;
    const int32_t dx = cx + kStepX[hx], dy = cy + kStepY[vy];
    // The diagonal between the two cheaper sides is tried last; if it wins, the four steps start
    // over from there, which also refreshes around.
    const int32_t diagonal = cost_at(dx, dy);
    if (diagonal < best) {
      best = diagonal;
      cx = dx;
      cy = dy;
      continue;
    }
    // Unit directions of the refinement: the cheaper neighbour axis first, vertical on ties.
    uint32_t best_vector = PackMv(cx, cy);
    const uint8_t *ref = r.reference + (cy >> 2) * r.stride + (cx >> 2);
    SwH264CopyBlock(blocks[0], 16, ref, r.stride, r.w, r.h);
    const uint8_t *best_block = blocks[0];
    if (r.speed < 9 && Inside(r.refine_bounds, ox + cx, oy + cy)) {
      // With centre (8, -4), left and up the cheaper sides and left the cheapest, a is (-1, 0) and
      // b (0, -1); the points tried are (6, -4), (7, -4), (8, -6), (8, -5), (7, -5), (6, -6) and
      // (6, -5).
      const bool horizontal_first = around[hx] < around[vy];
      const int32_t ax = horizontal_first ? (hx == 0 ? 1 : -1) : 0;
      const int32_t ay = horizontal_first ? 0 : (vy == 2 ? 1 : -1);
      const int32_t bx = horizontal_first ? 0 : (hx == 0 ? 1 : -1);
      const int32_t by = horizontal_first ? (vy == 2 ? 1 : -1) : 0;
      // Half samples are interpolated; quarter samples are the rounded averages of the two
      // nearest full or half samples, which is the standard's quarter-sample value.
      uint8_t *half_a = blocks[1], *half_b = blocks[2], *centre = blocks[3];
      alignas(16) uint8_t kept[256];
      auto better = [&](int32_t dx, int32_t dy, int32_t sad) {
        const uint32_t candidate = PackMv(cx + dx, cy + dy);
        const int32_t cost = sad + SwH264MvCost(candidate, r.predictor, r.qp);
        if (cost >= best)
          return false;
        best = cost;
        best_vector = candidate;
        return true;
      };
      auto consider = [&](int32_t dx, int32_t dy, const uint8_t *block) {
        if (better(dx, dy, SwH264SadBlock(block, 16, r.source16, r.w, r.h)))
          best_block = block;
      };
      // A quarter sample is costed from its two neighbours and formed only when it wins.
      auto consider_average = [&](int32_t dx, int32_t dy, const uint8_t *x, const uint8_t *y) {
        if (!better(dx, dy, SwH264SadAverage(x, y, r.source16, r.w, r.h)))
          return;
        SwH264Average(x, y, kept, r.w, r.h);
        best_block = kept;
      };
      // The horizontal step comes first in the arguments, so the outputs are swapped to keep
      // half_a on the cheaper axis.
      if (horizontal_first)
        SwH264InterpolateHalfSamples(ref, r.stride, ax, by, half_a, half_b, centre, r.w, r.h);
      else
        SwH264InterpolateHalfSamples(ref, r.stride, bx, ay, half_b, half_a, centre, r.w, r.h);
      consider(2 * ax, 2 * ay, half_a);
      consider_average(ax, ay, blocks[0], half_a);
      consider(2 * bx, 2 * by, half_b);
      consider_average(bx, by, blocks[0], half_b);
      consider_average(ax + bx, ay + by, half_a, half_b);
      consider(2 * ax + 2 * bx, 2 * ay + 2 * by, centre);
      consider_average(2 * ax + bx, 2 * ay + by, half_a, centre);
      // kept is local to this block and must not escape through *prediction; blocks[0] is free by
      // now, as the last average has been formed.
      if (best_block == kept) {
        SwH264CopyBlock(blocks[0], 16, kept, 16, 16, r.h);
        best_block = blocks[0];
      }
    }
    *vector = best_vector;
    *prediction = best_block;
    return best;
  }
}
