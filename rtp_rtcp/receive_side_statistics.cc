#include "rtp_rtcp/receive_side_statistics.h"

#include <algorithm>
#include <cmath>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace webrtc {
namespace {

constexpr int32_t kBaselineStepMs = 1000;
constexpr float kStepThreshold = 320;
constexpr int32_t kMaxStepMs = 1000;
constexpr float kDelayMemory = 0.9999f;
constexpr float kLearningRate = 0.1f;
constexpr float kPeakDecay = 0.95f;
constexpr float kQueueLimitMs = 500;
constexpr float kMaxVariance = 1e8f;
constexpr int kSpacedBeforeLearning = 4;
constexpr uint32_t kMaxAccumulatedStepMs = 1000;
constexpr uint32_t kSampleWindowMs = 1000;

int32_t Clamp(int32_t value, int32_t limit) { return std::min(std::max(value, -limit), limit); }

} // namespace

void DelayTracker_Reset(DelayTracker *tracker, int32_t clock_hz) {
  *tracker = DelayTracker();
  tracker->clock_hz = clock_hz > 0 ? clock_hz : 90000;
}

int32_t DelayTracker_Update(DelayTracker *tracker, uint32_t timestamp, int32_t arrival_ms) {
  DelayTracker &d = *tracker;
  if (!d.started) {
    d.started = true;
    d.reference_timestamp = timestamp;
    d.reference_arrival = arrival_ms;
    d.last_step_ms = arrival_ms;
  }
  int32_t expected =
      d.reference_arrival + static_cast<int32_t>(uint64_t{timestamp - d.reference_timestamp} *
                                                 1000 / static_cast<uint32_t>(d.clock_hz));
  const int32_t deviation = arrival_ms - expected;
  std::copy(d.history + 1, d.history + DelayTracker::kHistory, d.history);
  d.history[DelayTracker::kHistory - 1] = deviation;

  // A sudden lasting change of the delay moves the baseline at once.
  constexpr int kHalf = DelayTracker::kHistory / 2;
  float trend = 0;
  float weighted = 0;
  int32_t newest_minimum = INT32_MAX;
  for (int i = 0; i < kHalf; ++i) {
    trend += static_cast<float>(d.history[kHalf + i]) - static_cast<float>(d.history[i]);
    weighted += -static_cast<float>(d.history[i]) / 4;
    weighted += (static_cast<float>(i) / 16 - 0.25f) * static_cast<float>(d.history[kHalf + i]);
    newest_minimum = std::min(newest_minimum, d.history[kHalf + i]);
  }
  if (weighted > 2 * trend && weighted > kStepThreshold) {
    d.reference_arrival += newest_minimum;
    d.rebaselines += newest_minimum;
    d.last_step_ms = arrival_ms;
    d.smallest_deviation = INT32_MAX;
  }
  d.smallest_deviation = std::min(d.smallest_deviation, deviation);
  if (static_cast<uint32_t>(expected) > static_cast<uint32_t>(arrival_ms)) {
    // Earlier than any reference allows: the reference was too late.
    const int32_t early = expected - arrival_ms;
    d.reference_arrival -= early;
    d.downward_steps += early;
    expected = arrival_ms;
    d.last_step_ms = arrival_ms;
    d.smallest_deviation = INT32_MAX;
  }
  if (arrival_ms - d.last_step_ms > kBaselineStepMs) {
    const int32_t rise = (d.smallest_deviation >> 3) + 1;
    d.reference_arrival += rise;
    d.upward_drift += rise;
    d.last_step_ms = arrival_ms;
    d.smallest_deviation = INT32_MAX;
  }
  return expected;
}

// The cells as arrays, so that the independent per-cell step runs four cells at a time. Cell i
// models a link of i kbit/s.
struct BottleneckBank {
  explicit BottleneckBank(int count)
      : cells(count), queue(count), peak(count), mean(count), variance(count), ratio(count) {}
  int cells;
  std::vector<float> queue;    // bits
  std::vector<float> peak;     // bits
  std::vector<float> mean;     // residual, ms
  std::vector<float> variance; // of the residual
  std::vector<float> ratio;    // queue was not empty
  bool seen = false;
  int32_t last_arrival_ms = 0;
  int32_t last_expected_ms = 0;
  float delay = 0;
  int32_t spaced = 0;
};

namespace {

// What every cell's step shares for one packet.
struct PacketStep {
  float x;     // expected spacing, ms
  float bits;  // the packet
  float delay; // rounded queueing delay, ms
  float learn; // 0 for a packet held back from learning
};

// The cell with a positive mean and the smallest variance below the limit; the lowest index
// among equals.
struct BestCell {
  float variance = kMaxVariance;
  int index;
  void Offer(int cell, float cell_variance) {
    if (cell_variance < variance || (cell_variance == variance && cell < index)) {
      variance = cell_variance;
      index = cell;
    }
  }
};

// Cell i's step from the queue it holds after the hand-down.
void StepCell(BottleneckBank &b, int i, float handed, const PacketStep &p) {
  const float rate = static_cast<float>(i);
  const float drained = handed - rate * p.x;
  const float f = drained > 0.0f ? drained : 0.0f;
  const float g = f + p.bits;
  const float capacity = rate * kQueueLimitMs;
  const float held_bits = capacity < g ? capacity : g;
  b.queue[i] = held_bits;
  b.ratio[i] += kLearningRate * (f / (g + 1) - b.ratio[i]);
  const float decayed = kPeakDecay * b.peak[i];
  b.peak[i] = held_bits > decayed ? held_bits : decayed;
  const float explained = p.delay - g / rate;
  const float r = explained - b.mean[i];
  const float moved = b.mean[i] + p.learn * r;
  const float new_mean = moved > 0.0f ? moved : 0.0f;
  const float spread = b.variance[i] + p.learn * ((explained - new_mean) * r - b.variance[i]);
  b.mean[i] = new_mean;
  b.variance[i] = spread > 0.0f ? spread : 0.0f;
}

#if defined(__SSE2__)
inline __m128 Select(__m128 mask, __m128 yes, __m128 no) {
  return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// The top cells down to `lowest`, four at a time (a multiple of four of them); each lane computes
// exactly what StepCell does. `carry` comes in as the top cell's queue and leaves as the queue the
// cell below `lowest` may take over.
void StepBlocks(BottleneckBank &b, int lowest, const PacketStep &p, float *carry, BestCell *best) {
  float *__restrict queue = b.queue.data();
  float *__restrict peak = b.peak.data();
  float *__restrict mean = b.mean.data();
  float *__restrict variance = b.variance.data();
  float *__restrict ratio = b.ratio.data();
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f), four = _mm_set1_ps(4.0f);
  const __m128 vx = _mm_set1_ps(p.x), vbits = _mm_set1_ps(p.bits), vdelay = _mm_set1_ps(p.delay);
  const __m128 vlearn = _mm_set1_ps(p.learn), vrate = _mm_set1_ps(kLearningRate);
  const __m128 vlimit = _mm_set1_ps(kQueueLimitMs), vdecay = _mm_set1_ps(kPeakDecay);
  const __m128 vlimit_variance = _mm_set1_ps(kMaxVariance);
  const int top = b.cells - 4;
  __m128 cell_rate = _mm_setr_ps(static_cast<float>(top), static_cast<float>(top + 1),
                                 static_cast<float>(top + 2), static_cast<float>(top + 3));
  __m128 best_variance = _mm_set1_ps(best->variance);
  __m128 best_index = _mm_set1_ps(static_cast<float>(best->index));
  for (int i = top; i >= lowest; i -= 4, cell_rate = _mm_sub_ps(cell_rate, four)) {
    // The hand-down: cells explaining nothing take the queue of the next higher cell.
    const __m128 old_mean = _mm_loadu_ps(mean + i);
    __m128 handed = _mm_loadu_ps(queue + i);
    const int take = _mm_movemask_ps(_mm_cmple_ps(old_mean, zero));
    if (take == 0xF) {
      handed = _mm_set1_ps(*carry);
    } else if (take != 0) {
      float lanes[4];
      _mm_storeu_ps(lanes, handed);
      for (int lane = 3; lane >= 0; --lane)
        *carry = lanes[lane] = (take >> lane & 1) ? *carry : lanes[lane];
      handed = _mm_loadu_ps(lanes);
    }
    *carry = _mm_cvtss_f32(handed);

    const __m128 f = _mm_max_ps(_mm_sub_ps(handed, _mm_mul_ps(cell_rate, vx)), zero);
    const __m128 g = _mm_add_ps(f, vbits);
    const __m128 held_bits = _mm_min_ps(_mm_mul_ps(cell_rate, vlimit), g);
    _mm_storeu_ps(queue + i, held_bits);
    const __m128 old_ratio = _mm_loadu_ps(ratio + i);
    _mm_storeu_ps(
        ratio + i,
        _mm_add_ps(old_ratio,
                   _mm_mul_ps(vrate, _mm_sub_ps(_mm_div_ps(f, _mm_add_ps(g, one)), old_ratio))));
    _mm_storeu_ps(peak + i, _mm_max_ps(held_bits, _mm_mul_ps(vdecay, _mm_loadu_ps(peak + i))));
    const __m128 explained = _mm_sub_ps(vdelay, _mm_div_ps(g, cell_rate));
    const __m128 r = _mm_sub_ps(explained, old_mean);
    const __m128 new_mean = _mm_max_ps(_mm_add_ps(old_mean, _mm_mul_ps(vlearn, r)), zero);
    const __m128 old_variance = _mm_loadu_ps(variance + i);
    const __m128 new_variance = _mm_max_ps(
        _mm_add_ps(old_variance,
                   _mm_mul_ps(vlearn, _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(explained, new_mean), r),
                                                 old_variance))),
        zero);
    _mm_storeu_ps(mean + i, new_mean);
    _mm_storeu_ps(variance + i, new_variance);

    // Going down, an equal variance moves the lane's pick to the lower cell.
    const __m128 better = _mm_and_ps(
        _mm_and_ps(_mm_cmpgt_ps(new_mean, zero), _mm_cmplt_ps(new_variance, vlimit_variance)),
        _mm_cmple_ps(new_variance, best_variance));
    best_variance = Select(better, new_variance, best_variance);
    best_index = Select(better, cell_rate, best_index);
  }
  float variances[4], indices[4];
  _mm_storeu_ps(variances, best_variance);
  _mm_storeu_ps(indices, best_index);
  for (int lane = 0; lane < 4; ++lane)
    best->Offer(static_cast<int>(indices[lane]), variances[lane]);
}
#endif

} // namespace

BottleneckBank *BottleneckBank_Create(int cells) { return new BottleneckBank(std::max(cells, 3)); }

void BottleneckBank_Free(BottleneckBank *bank) { delete bank; }

void BottleneckBank_Update(BottleneckBank *bank, int32_t packet_bytes, int32_t arrival_ms,
                           int32_t expected_ms, BottleneckResult *result) {
  BottleneckBank &b = *bank;
  const int n = b.cells;
  const int32_t spacing = arrival_ms - b.last_arrival_ms;
  const int32_t expected_spacing = expected_ms - b.last_expected_ms;
  b.spaced = spacing < 1 ? 0 : b.spaced + 1;
  const float s = static_cast<float>(Clamp(spacing, kMaxStepMs));
  float x = static_cast<float>(Clamp(expected_spacing, kMaxStepMs));

  const float previous = b.delay;
  float q = s - x + kDelayMemory * previous;
  if (previous > 0 && q > 2 * previous + 10) {
    x += q - (2 * previous + 10);
    q = 2 * previous + 10;
  }
  b.delay = std::max(q, 0.0f);
  const bool held = expected_spacing < spacing && b.spaced < kSpacedBeforeLearning;

  BestCell best;
  best.index = n - 1;
  if (b.seen) {
    const float delay = std::round(b.delay);
    if (!held) {
      const float old_mean = b.mean[0];
      const float new_mean = std::max(old_mean + kLearningRate * (delay - old_mean), 0.0f);
      b.mean[0] = new_mean;
      b.variance[0] = std::max(
          b.variance[0] + kLearningRate * ((delay - new_mean) * (delay - old_mean) - b.variance[0]),
          0.0f);
    }
    const PacketStep step = {x, 8.0f * static_cast<float>(packet_bytes), delay,
                             held ? 0.0f : kLearningRate};
    // From the top down, so that each cell's hand-down sees the queue of the cell above before
    // that cell's own step changed it.
    float carry = b.queue[n - 1];
    int below_blocks = n;
#if defined(__SSE2__)
    below_blocks = n - (n - 2) / 4 * 4;
    StepBlocks(b, below_blocks, step, &carry, &best);
#endif
    for (int i = below_blocks - 1; i >= 1; --i) {
      const float handed = b.mean[i] <= 0 ? carry : b.queue[i];
      carry = handed;
      StepCell(b, i, handed, step);
      if (i >= 2 && b.mean[i] > 0 && b.variance[i] < kMaxVariance)
        best.Offer(i, b.variance[i]);
    }
    if (held)
      best.index = n - 1;
  }
  b.seen = true;
  b.last_arrival_ms = arrival_ms;
  b.last_expected_ms = expected_ms;

  const int top = best.index;
  result->rate_kbps = top;
  result->mean_residual = b.mean[top];
  result->peak_queue_bytes = static_cast<int32_t>(std::lround(b.peak[top] / 8));
  result->peak_queue_ms = static_cast<int32_t>(std::lround(b.peak[top] / static_cast<float>(top)));
  result->ratio = top == n - 1 ? 0.0f : std::min(std::max(b.ratio[top], 0.0f), 1.0f);
}

void BwAccumulator_Add(BwAccumulator *accumulator, int32_t rate, bool limited, uint32_t now_ms,
                       int32_t queue_bytes, int32_t queue_ms) {
  BwAccumulator &a = *accumulator;
  const uint32_t step = a.started ? std::min(now_ms - a.last_update_ms, kMaxAccumulatedStepMs) : 0;
  a.started = true;
  a.last_update_ms = now_ms;
  if (!limited) {
    a.other_ms += step;
    return;
  }
  a.limited_ms += step;
  a.rate_sum += uint64_t{static_cast<uint32_t>(std::max(rate, 0))} * step;
  a.queue_bytes_sum += uint64_t{static_cast<uint32_t>(std::max(queue_bytes, 0))} * step;
  a.queue_ms_sum += uint64_t{static_cast<uint32_t>(std::max(queue_ms, 0))} * step;
  a.minimum_rate = a.have_minimum ? std::min(a.minimum_rate, rate) : rate;
  a.have_minimum = true;
  a.maximum_rate = std::max(a.maximum_rate, rate);
  a.maximum_queue_bytes = std::max(a.maximum_queue_bytes, queue_bytes);
  a.maximum_queue_ms = std::max(a.maximum_queue_ms, queue_ms);
}

void BwAccumulator_Report(BwAccumulator *accumulator, BwAccumulatorReport *out) {
  const BwAccumulator &a = *accumulator;
  auto mean = [&a](uint64_t sum) {
    return a.limited_ms == 0 ? 0 : static_cast<int32_t>((sum + a.limited_ms / 2) / a.limited_ms);
  };
  out->limited_ms = static_cast<int32_t>(a.limited_ms);
  out->other_ms = static_cast<int32_t>(a.other_ms);
  out->mean_rate = mean(a.rate_sum);
  out->minimum_rate = a.minimum_rate;
  out->maximum_rate = a.maximum_rate;
  out->mean_queue_ms = mean(a.queue_ms_sum);
  out->mean_queue_bytes = mean(a.queue_bytes_sum);
  out->maximum_queue_ms = a.maximum_queue_ms;
  out->maximum_queue_bytes = a.maximum_queue_bytes;
  *accumulator = BwAccumulator();
}

void RateSampler_Add(RateSampler *sampler, uint32_t bytes, uint32_t now_ms) {
  RateSampler &r = *sampler;
  if (now_ms - r.window_start_ms > kSampleWindowMs && r.window_bytes > 0) {
    if (r.samples.size() < RateSampler::kMaxSamples)
      r.samples.push_back(static_cast<int32_t>(r.window_bytes / 125));
    r.window_start_ms += kSampleWindowMs;
    r.window_bytes = 0;
  }
  r.window_bytes += bytes;
  if (now_ms - r.window_start_ms > kSampleWindowMs)
    r.window_start_ms = now_ms;
}

void RateSampler_Report(RateSampler *sampler, RateSummary *out) {
  *out = RateSummary();
  std::vector<int32_t> &samples = sampler->samples;
  const size_t n = samples.size();
  if (n > 0) {
    int64_t sum = 0;
    for (int32_t sample : samples)
      sum += sample;
    out->mean = static_cast<int32_t>(sum / static_cast<int64_t>(n));
    out->minimum = *std::min_element(samples.begin(), samples.end());
    out->maximum = *std::max_element(samples.begin(), samples.end());
    auto at = [&samples, n](double share) {
      const size_t index = std::min(static_cast<size_t>(std::floor(share * n)), n - 1);
      std::nth_element(samples.begin(), samples.begin() + index, samples.end());
      return samples[index];
    };
    out->p5 = at(0.05);
    out->p25 = at(0.25);
    out->p50 = at(0.5);
    out->p75 = at(0.75);
    out->p95 = at(0.95);
  }
  samples.clear();
  sampler->window_bytes = 0;
}

} // namespace webrtc
