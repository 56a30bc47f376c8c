#include "audio/coding/neteq/period_search.h"

#include <algorithm>
#include <cstdlib>

namespace webrtc::neteq {
namespace {

constexpr int kEnd = kHistorySamples;

// L times the largest difference between the last L samples and those one lag earlier, / 8.
int64_t Measure(const int16_t *x, int lag) {
  int32_t largest = 0;
  for (int n = kEnd - lag; n < kEnd; ++n)
    largest = std::max(largest, std::abs(int32_t{x[n]} - x[n - lag]));
  return int64_t{lag} * largest / 8;
}

// The lag whose measure per sample of lag is strictly smaller wins.
struct Candidate {
  int lag;
  int64_t measure;
  bool BetterThan(const Candidate &other) const {
    return measure * other.lag < other.measure * lag;
  }
};

Candidate At(const int16_t *x, int lag) { return {lag, Measure(x, lag)}; }

// A first guess: the lag at which the extremes of the newest samples find their match.
int EstimateLag(const int16_t *x, int min_lag, int max_lag) {
  int lowest_at = kEnd - 1;
  int highest_at = kEnd - 1;
  for (int n = kEnd - std::max(min_lag - 1, 1); n < kEnd; ++n) {
    if (x[n] < x[lowest_at])
      lowest_at = n;
    if (x[n] > x[highest_at])
      highest_at = n;
  }
  int best_lag = min_lag;
  int64_t best_score = INT64_MAX;
  for (int lag = min_lag; lag <= max_lag; ++lag) {
    const int32_t lowest = x[lowest_at];
    const int32_t highest = x[highest_at];
    const int64_t score = std::abs(lowest - x[lowest_at - lag]) +
                          std::abs(highest - x[highest_at - lag]) - std::abs(lowest) -
                          std::abs(highest);
    if (score < best_score) {
      best_score = score;
      best_lag = lag;
    }
    const int extended = kEnd - lag;
    if (x[extended] < x[lowest_at])
      lowest_at = extended;
    if (x[extended] > x[highest_at])
      highest_at = extended;
  }
  return best_lag;
}

// Walks to neighbouring lags while they get better: upwards first, else downwards.
Candidate ClimbNeighbours(const int16_t *x, Candidate current, int min_lag, int max_lag) {
  Candidate accepted = current;
  for (int lag = current.lag + 1; lag <= max_lag; ++lag) {
    const Candidate next = At(x, lag);
    if (!next.BetterThan(accepted))
      break;
    accepted = next;
  }
  if (accepted.lag != current.lag)
    return accepted;
  for (int lag = current.lag - 1; lag >= min_lag; --lag) {
    const Candidate next = At(x, lag);
    if (!next.BetterThan(accepted))
      break;
    accepted = next;
  }
  return accepted;
}

// Tries the multiples and fractions of a lag that may be the true period; null lag when none
// is better.
Candidate BetterRelative(const int16_t *x, const Candidate &result, int min_lag, int max_lag) {
  const int tries[] = {2 * result.lag, 2 * result.lag + 1, (result.lag + 1) / 2,
                       (result.lag + 2) / 3};
  for (int lag : tries) {
    if (lag < min_lag || lag > max_lag || lag == result.lag)
      continue;
    const Candidate other = At(x, lag);
    if (other.BetterThan(result))
      return other;
  }
  return {0, 0};
}

int32_t Peak(const int16_t *x, int from, int count) {
  int32_t peak = 0;
  for (int n = from; n < from + count; ++n)
    peak = std::max(peak, std::abs(int32_t{x[n]}));
  return peak;
}

} // namespace

int MinPeriod(int rate_hz) { return std::min(rate_hz / 650, kMaxPeriodSamples); }
int MaxPeriod(int rate_hz) { return std::min(rate_hz / 75, kMaxPeriodSamples); }

PeriodEstimate FindPeriod(const int16_t *x, int rate_hz) {
  const int min_lag = std::max(MinPeriod(rate_hz), 1);
  const int max_lag = std::max(MaxPeriod(rate_hz), min_lag);
  Candidate current = At(x, EstimateLag(x, min_lag, max_lag));
  // Each step moves to a strictly better lag, so the walk ends.
  for (;;) {
    const Candidate result = ClimbNeighbours(x, current, min_lag, max_lag);
    const Candidate relative = BetterRelative(x, result, min_lag, max_lag);
    if (relative.lag == 0) {
      current = result;
      break;
    }
    current = relative;
  }

  const int lag = current.lag;
  const int64_t recent = int64_t{lag} * Peak(x, kEnd - lag, lag) / 8;
  const int64_t before = int64_t{lag} * Peak(x, kEnd - 2 * lag, lag) / 8;
  const int64_t sum = recent + before;
  const int64_t q15 =
      std::clamp<int64_t>((sum - current.measure) * 256 / (sum / 128 + 1), 0, 32767);
  return {lag, static_cast<int32_t>(q15 << 16)};
}

} // namespace webrtc::neteq
