// The bottleneck bank's vector step written once over a lane type `V` (width, loads, arithmetic,
// comparisons, select); each instruction set's file instantiates it. Internal linkage, so that no
// copy built for a wider set can stand in for another file's.
#ifndef RTP_RTCP_BOTTLENECK_CELLS_BLOCKS_H_
#define RTP_RTCP_BOTTLENECK_CELLS_BLOCKS_H_

#include "rtp_rtcp/bottleneck_cells.h"

namespace webrtc {
namespace bottleneck_cells {
namespace {

// Without learning the means and variances stay as they are (a zero step), and no cell is picked.
template <class V, bool kLearns>
void StepBlocksOf(const Cells &cells, int lowest, const PacketStep &p, float *carry_out,
                  BestCell *best) {
  using Vec = typename V::Vec;
  constexpr int kWidth = V::kWidth;
  float *__restrict queue = cells.queue;
  float *__restrict peak = cells.peak;
  float *__restrict mean = cells.mean;
  float *__restrict variance = cells.variance;
  float *__restrict ratio = cells.ratio;
  const Vec zero = V::Set(0.0f), one = V::Set(1.0f), width = V::Set(kWidth);
  const Vec x = V::Set(p.x), bits = V::Set(p.bits), delay = V::Set(p.delay);
  const Vec learn = V::Set(p.learn), rate = V::Set(kLearningRate);
  const Vec limit = V::Set(kQueueLimitMs), decay = V::Set(kPeakDecay);
  const Vec variance_limit = V::Set(kMaxVariance);
  const int top = cells.count - kWidth;
  float lanes[kWidth];
  for (int lane = 0; lane < kWidth; ++lane)
    lanes[lane] = static_cast<float>(top + lane);
  Vec cell_rate = V::Load(lanes);
  Vec best_variance = V::Set(best->variance);
  Vec best_index = V::Set(static_cast<float>(best->index));
  float carry = *carry_out;
  for (int i = top; i >= lowest; i -= kWidth, cell_rate = V::Sub(cell_rate, width)) {
    const Vec old_mean = V::Load(mean + i);
    Vec handed = V::Load(queue + i);
    const unsigned take = V::Bits(V::LessEqual(old_mean, zero));
    if (take == (1u << kWidth) - 1) {
      handed = V::Set(carry);
    } else if (take != 0) {
      V::Store(lanes, handed);
      for (int lane = kWidth - 1; lane >= 0; --lane)
        carry = lanes[lane] = (take >> lane & 1) ? carry : lanes[lane];
      handed = V::Load(lanes);
    }
    carry = V::First(handed);

    const Vec f = V::Max(V::Sub(handed, V::Mul(cell_rate, x)), zero);
    const Vec g = V::Add(f, bits);
    const Vec held_bits = V::Min(V::Mul(cell_rate, limit), g);
    V::Store(queue + i, held_bits);
    const Vec old_ratio = V::Load(ratio + i);
    V::Store(ratio + i,
             V::Add(old_ratio, V::Mul(rate, V::Sub(V::Div(f, V::Add(g, one)), old_ratio))));
    V::Store(peak + i, V::Max(held_bits, V::Mul(decay, V::Load(peak + i))));
    if constexpr (kLearns) {
      const Vec explained = V::Sub(delay, V::Div(g, cell_rate));
      const Vec r = V::Sub(explained, old_mean);
      const Vec new_mean = V::Max(V::Add(old_mean, V::Mul(learn, r)), zero);
      const Vec old_variance = V::Load(variance + i);
      const Vec new_variance = V::Max(
          V::Add(old_variance,
                 V::Mul(learn, V::Sub(V::Mul(V::Sub(explained, new_mean), r), old_variance))),
          zero);
      V::Store(mean + i, new_mean);
      V::Store(variance + i, new_variance);

      // Going down, an equal variance moves the lane's pick to the lower cell.
      const auto better =
          V::And(V::And(V::Greater(new_mean, zero), V::Less(new_variance, variance_limit)),
                 V::LessEqual(new_variance, best_variance));
      best_variance = V::Select(better, new_variance, best_variance);
      best_index = V::Select(better, cell_rate, best_index);
    }
  }
  *carry_out = carry;
  if (!kLearns)
    return;
  float variances[kWidth];
  V::Store(variances, best_variance);
  V::Store(lanes, best_index);
  for (int lane = 0; lane < kWidth; ++lane)
    Offer(best, static_cast<int>(lanes[lane]), variances[lane]);
}

template <class V>
void StepBlocks(const Cells &cells, int lowest, const PacketStep &step, float *carry,
                BestCell *best) {
  if (step.learn == 0.0f)
    StepBlocksOf<V, false>(cells, lowest, step, carry, best);
  else
    StepBlocksOf<V, true>(cells, lowest, step, carry, best);
}

} // namespace
} // namespace bottleneck_cells
} // namespace webrtc

#endif // RTP_RTCP_BOTTLENECK_CELLS_BLOCKS_H_
