#include "rtp_rtcp/receive_side_statistics.h"

#include <algorithm>
#include <cmath>
#include <memory>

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
  int32_t expected = d.reference_arrival +
                     static_cast<int32_t>(uint64_t{timestamp - d.reference_timestamp} * 1000 /
                                          static_cast<uint32_t>(d.clock_hz));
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

// The cells as arrays, so that the independent per-cell step runs as one vector loop.
struct BottleneckBank {
  explicit BottleneckBank(int count)
      : cells(count), queue(count), peak(count), mean(count), variance(count), ratio(count),
        rate(count) {
    for (int i = 0; i < count; ++i)
      rate[i] = static_cast<float>(i);
  }
  int cells;
  std::vector<float> queue;    // bits
  std::vector<float> peak;     // bits
  std::vector<float> mean;     // residual, ms
  std::vector<float> variance; // of the residual
  std::vector<float> ratio;    // queue was not empty
  std::vector<float> rate;     // i
  bool seen = false;
  int32_t last_arrival_ms = 0;
  int32_t last_expected_ms = 0;
  float delay = 0;
  int32_t spaced = 0;
};

BottleneckBank *BottleneckBank_Create(int cells) {
  return new BottleneckBank(std::max(cells, 3));
}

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

  int best = n - 1;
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
    // Cells that explain nothing take over the queue of the faster link next to them.
    for (int i = n - 2; i >= 1; --i) {
      if (b.mean[i] <= 0)
        b.queue[i] = b.queue[i + 1];
    }
    const float bits = 8.0f * static_cast<float>(packet_bytes);
    const float learn = held ? 0.0f : kLearningRate;
    float *queue = b.queue.data();
    float *peak = b.peak.data();
    float *mean = b.mean.data();
    float *variance = b.variance.data();
    float *ratio = b.ratio.data();
    const float *rate = b.rate.data();
    for (int i = 1; i < n; ++i) {
      const float f = std::max(queue[i] - rate[i] * x, 0.0f);
      const float g = f + bits;
      queue[i] = std::min(rate[i] * kQueueLimitMs, g);
      ratio[i] += kLearningRate * (f / (g + 1) - ratio[i]);
      peak[i] = std::max(queue[i], kPeakDecay * peak[i]);
      const float explained = delay - g / rate[i];
      const float r = explained - mean[i];
      const float new_mean = std::max(mean[i] + learn * r, 0.0f);
      const float new_variance =
          std::max(variance[i] + learn * ((explained - new_mean) * r - variance[i]), 0.0f);
      mean[i] = new_mean;
      variance[i] = new_variance;
    }
    if (!held) {
      float smallest = kMaxVariance;
      for (int i = 2; i < n; ++i) {
        if (mean[i] > 0 && variance[i] < smallest) {
          smallest = variance[i];
          best = i;
        }
      }
    }
  }
  b.seen = true;
  b.last_arrival_ms = arrival_ms;
  b.last_expected_ms = expected_ms;

  result->rate_kbps = best;
  result->mean_residual = b.mean[best];
  result->peak_queue_bytes = static_cast<int32_t>(std::lround(b.peak[best] / 8));
  result->peak_queue_ms = static_cast<int32_t>(std::lround(b.peak[best] / b.rate[best]));
  result->ratio = best == n - 1 ? 0.0f : std::min(std::max(b.ratio[best], 0.0f), 1.0f);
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
    return a.limited_ms == 0 ? 0
                             : static_cast<int32_t>((sum + a.limited_ms / 2) / a.limited_ms);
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
