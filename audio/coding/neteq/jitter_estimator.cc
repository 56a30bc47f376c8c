/*
 * Derives a target delay from how late packets arrive against their timestamps. Each update moves
 * a running relative delay, feeds it to a slow average and a decaying peak, and combines the two
 * into a target in Q9 milliseconds. The target rises at once but falls in timed steps.
 */
#include "audio/coding/neteq/jitter_estimator.h"

#include <algorithm>

namespace webrtc::neteq {
namespace {

constexpr int32_t kMs100Q9 = 100 * JitterEstimator::kQ9PerMs;
constexpr int32_t kMs200Q9 = 200 * JitterEstimator::kQ9PerMs;
constexpr int32_t kMs500Q9 = 500 * JitterEstimator::kQ9PerMs;
constexpr int32_t kMs1000Q9 = 1000 * JitterEstimator::kQ9PerMs;
// A target below 500 ms decays every 10 s, a larger one every second.
constexpr uint32_t kSlowDecayPeriodMs = 10000;
constexpr uint32_t kFastDecayPeriodMs = 1000;

int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

int32_t SamplesToMs(int32_t samples, int clock_rate_hz) {
  const int khz = clock_rate_hz / 1000;
  return khz > 0 ? samples / khz : 0;
}

void JitterEstimator::Update(uint32_t arrival_ms, uint32_t timestamp, int clock_rate_hz,
                             uint32_t now_ms) {
  if (clock_rate_hz < 0)
    return;
  if (clock_rate_hz > 0) {
    // The signed cast keeps steps right across a wrap and for reordered packets. A packet 20 ms on
    // in timestamp that arrives 35 ms later adds 15.
    const int64_t arrival_step = static_cast<int32_t>(arrival_ms - reference_arrival_ms_);
    const int64_t timestamp_step =
        SamplesToMs(static_cast<int32_t>(timestamp - reference_timestamp_), clock_rate_hz);
    relative_delay_ = Saturate(int64_t{relative_delay_} + arrival_step - timestamp_step);
    reference_arrival_ms_ = arrival_ms;
    reference_timestamp_ = timestamp;
  }
  relative_delay_ = std::max(relative_delay_, 0);

  delay_sum_ = Saturate(std::max<int64_t>(int64_t{delay_sum_} + relative_delay_ - 5, 0));
  minimum_delay_ = std::min(minimum_delay_, relative_delay_);
  reset_threshold_ = Saturate(std::max<int64_t>(
      {int64_t{reset_threshold_} - (reset_threshold_ >> 5), 1000, int64_t{slow_delay_} * 32}));
  if (minimum_delay_ == 0 || delay_sum_ > reset_threshold_)
    Rebaseline();

  slow_delay_ += relative_delay_ > slow_delay_ ? 1 : -1;
  peak_ = Saturate(
      std::max<int64_t>(int64_t{peak_} - (peak_ >> 8) - 1, int64_t{relative_delay_} * kQ9PerMs));
  UpdateTarget(now_ms);
}

void JitterEstimator::Rebaseline() {
  // Takes out a standing offset: with a minimum of 40 ms, a relative delay of 55 becomes 15.
  if (minimum_delay_ > 5)
    relative_delay_ -= minimum_delay_;
  minimum_delay_ = INT32_MAX;
  delay_sum_ = 0;
  if (reset_threshold_ < 30000)
    reset_threshold_ *= 2;
}

void JitterEstimator::UpdateTarget(uint32_t now_ms) {
  const int64_t slow = slow_delay_;
  const int64_t from_slow = slow * (1536 + 4 * std::max<int64_t>(384 - slow, 0));
  const int64_t from_peak = int64_t{peak_} * 9 / 8;
  // A slow delay of 10 ms and a peak of 80 give about 59 and 90 ms; the smaller is under 100, so
  // the peak's 90 is used.
  int64_t candidate = std::min(from_slow, from_peak);
  if (candidate < kMs100Q9)
    candidate = std::min<int64_t>(from_peak, kMs100Q9);
  candidate_ = Saturate(std::min<int64_t>(candidate, kMs1000Q9));

  target_ = std::max(target_, candidate_);
  const uint32_t period = candidate_ < kMs500Q9 ? kSlowDecayPeriodMs : kFastDecayPeriodMs;
  if (now_ms - last_decay_ms_ > period) {
    // A step takes off at most an eighth and stops at the current candidate or the last decay's,
    // whichever is higher: 400 ms with candidates of 100 becomes 350.
    target_ = std::max(
        {candidate_at_decay_, candidate_, Saturate(int64_t{target_} * 7 / 8), target_ - kMs200Q9});
    candidate_at_decay_ = candidate_;
    last_decay_ms_ = now_ms;
  }
}

} // namespace webrtc::neteq
