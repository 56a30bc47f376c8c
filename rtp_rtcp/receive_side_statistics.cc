/*
 * Estimates how a stream fares on its way to this receiver, with four sets of state worked on by
 * free functions. For each packet DelayTracker_Update turns the RTP timestamp into an expected
 * arrival; BottleneckBank_Update compares that with the real arrival, derives a queueing delay and
 * lets simulated links compete to explain it. The winner's rate and queue peaks suit
 * BwAccumulator_Add, which weighs them by time. RateSampler stands apart and turns byte counts
 * into rates. The bank and the accumulator work on differences from their previous call, so
 * packets go in by arrival, and both report functions clear what they report.
 */
#include "rtp_rtcp/receive_side_statistics.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "rtp_rtcp/bottleneck_cells.h"

namespace webrtc {
namespace {

constexpr int32_t kBaselineStepMs = 1000;
constexpr float kStepThreshold = 320;
constexpr int32_t kMaxStepMs = 1000;
// Applied once per packet: a remembered delay of 100 ms counts as 99.99 ms at the next one, so old
// error fades slowly.
constexpr float kDelayMemory = 0.9999f;
using bottleneck_cells::kLearningRate;
using bottleneck_cells::kMaxVariance;
constexpr int kSpacedBeforeLearning = 4;
constexpr uint32_t kMaxAccumulatedStepMs = 1000;
constexpr uint32_t kSampleWindowMs = 1000;

int32_t Clamp(int32_t value, int32_t limit) { return std::min(std::max(value, -limit), limit); }

} // namespace

void DelayTracker_Reset(DelayTracker *tracker, int32_t clock_hz) {
  *tracker = DelayTracker();
  // The fallback for a rate of 0 or less keeps the division in DelayTracker_Update defined.
  tracker->clock_hz = clock_hz > 0 ? clock_hz : 90000;
}

// Of the three corrections only the one for an early packet changes the value returned; the other
// two move the reference for later packets.
int32_t DelayTracker_Update(DelayTracker *tracker, uint32_t timestamp, int32_t arrival_ms) {
  DelayTracker &d = *tracker;
  if (!d.started) {
    d.started = true;
    d.reference_timestamp = timestamp;
    d.reference_arrival = arrival_ms;
    d.last_step_ms = arrival_ms;
  }
  // Signed: a packet older than the reference is expected before it.
  const int64_t since_reference = static_cast<int32_t>(timestamp - d.reference_timestamp);
  // At 90000 Hz, 1800 ticks past the reference put the packet 20 ms after reference_arrival.
  int32_t expected =
      d.reference_arrival + static_cast<int32_t>(since_reference * 1000 / d.clock_hz);
  const int32_t deviation = arrival_ms - expected;
  // The oldest deviation drops out at the front. Until 32 packets have come, the front still holds
  // the zeros of the reset.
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
  // Both conditions must hold. A plain step from 0 to 400 ms, once it fills the newer half, gives
  // a trend of 6400 and a weighted sum of 1400, so it is left to the slow rise below.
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
    // With the reference at 100000, a packet expected at 100040 that arrives at 100010 moves the
    // reference to 99970.
    d.reference_arrival -= early;
    d.downward_steps += early;
    expected = arrival_ms;
    d.last_step_ms = arrival_ms;
    d.smallest_deviation = INT32_MAX;
  }
  if (arrival_ms - d.last_step_ms > kBaselineStepMs) {
    // An eighth of the smallest deviation since the last correction, so a lasting 400 ms rises by
    // 51, then the remaining 349 by 44. The 1 added makes even punctual streams drift up, which
    // the next early packet takes back. The cleared value INT32_MAX cannot get here, as the early
    // branch also sets last_step_ms to this arrival.
    const int32_t rise = (d.smallest_deviation >> 3) + 1;
    d.reference_arrival += rise;
    d.upward_drift += rise;
    d.last_step_ms = arrival_ms;
    d.smallest_deviation = INT32_MAX;
  }
  return expected;
}

// The cells as arrays, so that the independent per-cell step runs on vectors of cells.
struct BottleneckBank {
  // The cells hold raw pointers into the vectors, so the vectors must be declared before them and
  // never be resized, and a copied bank would still point into the first one.
  explicit BottleneckBank(int count)
      : queue(count), peak(count), mean(count), variance(count),
        ratio(count), cells{queue.data(),    peak.data(),  mean.data(),
                            variance.data(), ratio.data(), count},
        vector_step(bottleneck_cells::VectorSteps().front()) {}
  std::vector<float> queue;
  std::vector<float> peak;
  std::vector<float> mean;
  std::vector<float> variance;
  std::vector<float> ratio;
  const bottleneck_cells::Cells cells;
  const bottleneck_cells::VectorStep vector_step;
  bool seen = false;
  int32_t last_arrival_ms = 0;
  int32_t last_expected_ms = 0;
  float delay = 0;
  int32_t spaced = 0;
};

BottleneckBank *BottleneckBank_Create(int cells) { return new BottleneckBank(std::max(cells, 3)); }

void BottleneckBank_Free(BottleneckBank *bank) { delete bank; }

void BottleneckBank_Update(BottleneckBank *bank, int32_t packet_bytes, int32_t arrival_ms,
                           int32_t expected_ms, BottleneckResult *result) {
  BottleneckBank &b = *bank;
  const int n = b.cells.count;
  const int32_t spacing = arrival_ms - b.last_arrival_ms;
  const int32_t expected_spacing = expected_ms - b.last_expected_ms;
  // Counts packets in a row that came at least 1 ms after their predecessor; a burst sets it back
  // to 0.
  b.spaced = spacing < 1 ? 0 : b.spaced + 1;
  const float s = static_cast<float>(Clamp(spacing, kMaxStepMs));
  float x = static_cast<float>(Clamp(expected_spacing, kMaxStepMs));

  const float previous = b.delay;
  float q = s - x + kDelayMemory * previous;
  // Once there is a delay, one packet can raise it to twice its value plus 10 ms at most. With 20
  // ms before and 90 ms now, 50 ms are kept and the other 40 go into x, so the cells see spacings
  // that agree with the kept delay.
  if (previous > 0 && q > 2 * previous + 10) {
    x += q - (2 * previous + 10);
    q = 2 * previous + 10;
  }
  b.delay = std::max(q, 0.0f);
  // While the delay grows and fewer than four spaced packets have come in a row, the statistics
  // stand still: a learning rate of 0 goes to the cells.
  const bool held = expected_spacing < spacing && b.spaced < kSpacedBeforeLearning;

  // If no cell wins, the last index stays, which the result below reports with a ratio of 0.
  bottleneck_cells::BestCell best = {kMaxVariance, n - 1};
  // The first packet has no predecessor to measure a spacing from, so it leaves the cells
  // untouched.
  if (b.seen) {
    const float delay = std::round(b.delay);
    if (!held) {
      // Cell 0 follows the measured delay itself. The variance needs the mean from before and
      // after the step, hence the two copies.
      const float old_mean = b.mean[0];
      const float new_mean = std::max(old_mean + kLearningRate * (delay - old_mean), 0.0f);
      b.mean[0] = new_mean;
      b.variance[0] = std::max(
          b.variance[0] + kLearningRate * ((delay - new_mean) * (delay - old_mean) - b.variance[0]),
          0.0f);
    }
    const bottleneck_cells::PacketStep step = {x, 8.0f * static_cast<float>(packet_bytes), delay,
                                               held ? 0.0f : kLearningRate};
    bottleneck_cells::StepAll(b.cells, b.vector_step, step, &best);
  }
  b.seen = true;
  b.last_arrival_ms = arrival_ms;
  b.last_expected_ms = expected_ms;

  const int top = best.index;
  result->rate_kbps = top;
  result->mean_residual = b.mean[top];
  result->peak_queue_bytes = static_cast<int32_t>(std::lround(b.peak[top] / 8));
  // The peak is in bits and the index is the link's rate in kbit/s, so the quotient is in ms:
  // 24000 bits in cell 300 are 3000 bytes or 80 ms.
  result->peak_queue_ms = static_cast<int32_t>(std::lround(b.peak[top] / static_cast<float>(top)));
  result->ratio = top == n - 1 ? 0.0f : std::min(std::max(b.ratio[top], 0.0f), 1.0f);
}

void BwAccumulator_Add(BwAccumulator *accumulator, int32_t rate, bool limited, uint32_t now_ms,
                       int32_t queue_bytes, int32_t queue_ms) {
  BwAccumulator &a = *accumulator;
  // The time since the previous call is credited to the state given now. The first call after a
  // report counts 0 ms, and a gap of 7300 ms counts 1000.
  const uint32_t step = a.started ? std::min(now_ms - a.last_update_ms, kMaxAccumulatedStepMs) : 0;
  a.started = true;
  a.last_update_ms = now_ms;
  if (!limited) {
    a.other_ms += step;
    return;
  }
  a.limited_ms += step;
  // Widened before multiplying, since the product would not fit 32 bits for long.
  a.rate_sum += uint64_t{static_cast<uint32_t>(std::max(rate, 0))} * step;
  a.queue_bytes_sum += uint64_t{static_cast<uint32_t>(std::max(queue_bytes, 0))} * step;
  a.queue_ms_sum += uint64_t{static_cast<uint32_t>(std::max(queue_ms, 0))} * step;
  // The flag is needed because a minimum_rate of 0 may be a real one.
  a.minimum_rate = a.have_minimum ? std::min(a.minimum_rate, rate) : rate;
  a.have_minimum = true;
  a.maximum_rate = std::max(a.maximum_rate, rate);
  a.maximum_queue_bytes = std::max(a.maximum_queue_bytes, queue_bytes);
  a.maximum_queue_ms = std::max(a.maximum_queue_ms, queue_ms);
}

void BwAccumulator_Report(BwAccumulator *accumulator, BwAccumulatorReport *out) {
  // This refers to the live accumulator, so the figures must be copied out before it is cleared at
  // the end.
  const BwAccumulator &a = *accumulator;
  auto mean = [&a](uint64_t sum) {
    // Rounds to the nearest: a sum of 100 over 8 ms gives (100 + 4) / 8 = 13. Without limited time
    // the mean is 0.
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
  // A window closes only when a later call comes, and the bytes of that call belong to the next
  // one. An empty window leaves no sample.
  if (now_ms - r.window_start_ms > kSampleWindowMs && r.window_bytes > 0) {
    // Bytes of one second over 125 are kbit/s: 1250 bytes give 10. Once the list is full, further
    // samples are dropped.
    if (r.samples.size() < RateSampler::kMaxSamples)
      r.samples.push_back(static_cast<int32_t>(r.window_bytes / 125));
    // Moving on by exactly one second keeps the windows in step; after a longer gap the check
    // below starts afresh at now_ms.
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
    // With 20 samples the share 0.05 picks index 1, the second smallest. nth_element reorders the
    // samples, which does no harm as they are cleared afterwards.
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
  // The unfinished window is dropped without a sample.
  sampler->window_bytes = 0;
}

} // namespace webrtc
