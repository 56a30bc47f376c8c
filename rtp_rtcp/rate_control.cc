/*
 * Turns each receiver report into a new send rate. A report first updates the smoothed loss and
 * the round-trip tracker, then one decision is taken: loss is looked at first, a round-trip signal
 * second, and growth is considered when neither lowered the rate. Decreases caused by loss leave a
 * weighted history of the rates at which they struck, which later holds growth back near that
 * level. Rates must be set before a report can yield one, and all of this state is shared under
 * the controller's lock.
 */
#include "rtp_rtcp/rate_control.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <vector>

#include "base/tick_time.h"

namespace webrtc {
namespace {

constexpr int kHistorySize = 10;
// Index 0 weighs the newest decrease. Sums are divided by the weights used, so a history of fewer
// than ten entries still gives a true average.
constexpr double kHistoryWeights[kHistorySize] = {0.1265, 0.1255, 0.1225, 0.1176, 0.1109,
                                                  0.1024, 0.0922, 0.0806, 0.0678, 0.0539};
constexpr uint64_t kHoldLimitMs = 215443; // 10^(4/3) x 10000
constexpr int kLossAveragePackets = 10;
constexpr int16_t kLossDecreaseLevel = 160; // about 4 % in 1/4096
constexpr int16_t kLossIncreaseLevel = 96;
constexpr int kLossAverageDecrease = 40;
constexpr int kLossAverageIncrease = 5;
constexpr uint64_t kDecreaseSpacingMs = 500;
constexpr uint64_t kIncreaseSpacingMs = 1000;
constexpr uint64_t kIncreaseAfterDecreaseMs = 5000;
constexpr int kRttWindow = 35;
constexpr int kRttRun = 5;
constexpr double kTwoSidedSigmas = 1.8;
constexpr double kUpperSigmas = 3.5;
constexpr uint64_t kRttHoldMs = 2000;

uint64_t NowMs() { return static_cast<uint64_t>(TickTime::MillisecondTimestamp()); }

} // namespace

// A windowed mean and variance of round-trip samples that restarts on a run of outliers.
class RateControlRttTracker {
public:
  // -1 (a run below the mean), +1 (above, or jumps of the maximum) or 0.
  int Update(int sample) {
    // Zero samples before the first real one are ignored, so they cannot start the window at the
    // 50 ms floor.
    if (!started_) {
      if (sample == 0)
        return 0;
      started_ = true;
    }
    const double r = std::clamp(sample, 50, 3000);
    const double previous_mean = mean_;
    const double previous_variance = variance_;
    const int previous_maximum = maximum_;
    // The old mean's share: 0 for the first two samples, then 1/2, 2/3 and so on up to 34/35,
    // after which old samples fade at a constant pace.
    const double c = count_ < 2 ? 0.0 : (count_ - 1.0) / count_;
    count_ = std::min(count_ + 1, kRttWindow);
    maximum_ = std::max(maximum_, static_cast<int>(r));
    mean_ = r * (1 - c) + mean_ * c;
    variance_ = (r - mean_) * (r - mean_) * (1 - c) + variance_ * c;
    const double sigma = std::sqrt(variance_);

    int signal = 0;
    // Outliers count only once sigma exceeds about 139 ms (250 / 1.8), so small jitter on a steady
    // path raises no signal.
    if (kTwoSidedSigmas * sigma > 250 && std::fabs(mean_ - r) > kTwoSidedSigmas * sigma) {
      const int side = r < mean_ ? -1 : 1;
      if (side != outlier_side_)
        outliers_.clear();
      outlier_side_ = side;
      outliers_.push_back(r);
      // Until five outliers in a row fall on the same side, each is undone in the mean, variance
      // and maximum, so a lone spike leaves no trace there. The fifth makes the run the new
      // baseline.
      if (static_cast<int>(outliers_.size()) < kRttRun) {
        mean_ = previous_mean;
        variance_ = previous_variance;
        maximum_ = previous_maximum;
        return 0;
      }
      signal = side;
      RestartFrom(outliers_);
      outliers_.clear();
      outlier_side_ = 0;
    } else {
      outliers_.clear();
      outlier_side_ = 0;
    }

    // A maximum far above the mean is stale or a lone peak. After five samples in a row under this
    // condition the window restarts from them, which forgets the old maximum.
    if (maximum_ - mean_ > kUpperSigmas * std::sqrt(variance_)) {
      upper_.push_back(r);
      if (static_cast<int>(upper_.size()) >= kRttRun) {
        RestartFrom(upper_);
        upper_.clear();
      }
    } else {
      upper_.clear();
    }

    if (mean_ > 500) {
      if (maximum_ > previous_maximum + 25)
        ++jumps_;
      else if (maximum_ < previous_maximum)
        jumps_ = 0;
      // From the sixth jump on, each sample signals a rise while the mean stays above 500 ms,
      // until the maximum falls.
      if (jumps_ > 5)
        signal = 1;
    }
    return signal;
  }

  double Mean() const { return mean_; }

private:
  // Mean, maximum and spread of the run; the window restarts at six samples.
  void RestartFrom(const std::vector<double> &samples) {
    double sum = 0;
    double largest = 0;
    for (double s : samples) {
      sum += s;
      largest = std::max(largest, s);
    }
    mean_ = sum / samples.size();
    double spread = 0;
    for (double s : samples)
      spread += (s - mean_) * (s - mean_);
    variance_ = spread / samples.size();
    maximum_ = static_cast<int>(largest);
    // The next sample then weighs one sixth against the run's mean.
    count_ = kRttRun + 1;
  }

  bool started_ = false;
  double mean_ = 0;
  double variance_ = 0;
  int maximum_ = 0;
  int count_ = 0;
  int outlier_side_ = 0;
  std::vector<double> outliers_;
  std::vector<double> upper_;
  int jumps_ = 0;
};

struct RateControl {
  struct Decrease {
    uint32_t rate;
    uint64_t interval_ms;
  };

  explicit RateControl(int32_t id)
      : id(id), last_increase_ms(NowMs()), last_decrease_ms(last_increase_ms),
        last_history_ms(last_increase_ms), last_update_ms(last_increase_ms) {}

  // Half-width of the band around the mean decrease rate: 22 % until ten decreases are recorded,
  // 15 % from then on.
  double BandFactor() const { return first_history ? 1.22 : 1.15; }
  void RecordDecrease(uint64_t now);
  double RttDecreaseFactor(uint64_t now, int rtt);

  const int32_t id;
  std::mutex lock;
  bool have_previous_sequence = false;
  uint32_t previous_sequence = 0;
  int32_t loss_sum = 0;
  int32_t loss_count = 0;
  int32_t loss_average = 0;
  uint32_t current = 0;
  uint32_t minimum = 0;
  uint32_t maximum = 0;
  uint8_t last_fraction = 0;
  uint16_t last_rtt = 0;
  // Loss in 1/4096, 16 times the reported 1/256 scale; -1 until the first report.
  int16_t smoothed_loss = -1;
  uint64_t last_increase_ms;
  uint64_t last_decrease_ms;
  uint64_t last_history_ms;
  uint64_t last_update_ms;
  std::deque<Decrease> history; // newest first
  uint32_t history_mean = 0;
  uint64_t hold_until_ms = 0;
  bool first_history = true;
  RateControlRttTracker rtt;
  uint64_t rtt_hold_start_ms = 0;
  uint64_t rtt_last_decrease_ms = 0;
  int rtt_counter = 0;
};

// Must run before the rate is lowered, as it records the current rate as the one that met loss.
void RateControl::RecordDecrease(uint64_t now) {
  history.push_front({current, now - last_history_ms});
  last_history_ms = now;
  if (history.size() > kHistorySize)
    history.pop_back();
  if (history.size() == kHistorySize)
    first_history = false;
  double weight_sum = 0;
  double rate_sum = 0;
  double interval_sum = 0;
  for (size_t i = 0; i < history.size(); ++i) {
    weight_sum += kHistoryWeights[i];
    rate_sum += kHistoryWeights[i] * history[i].rate;
    interval_sum += kHistoryWeights[i] * static_cast<double>(history[i].interval_ms);
  }
  const double mean = rate_sum / weight_sum;
  history_mean = static_cast<uint32_t>(mean);
  const double u = BandFactor();
  int similar = 0;
  for (const Decrease &entry : history) {
    if (entry.rate >= (2 - u) * mean && entry.rate <= u * mean)
      ++similar;
  }
  double hold = 0;
  if (similar > 0) {
    double mean_interval = interval_sum / weight_sum;
    if (history.size() == kHistorySize)
      mean_interval *= 5;
    // More decreases near the mean mean a longer wait: one gives at least 10 s, eight give 160 s
    // (8^(4/3) = 16).
    hold = std::max(mean_interval, std::pow(similar, 4.0 / 3.0) * 10000);
  }
  hold_until_ms = now + static_cast<uint64_t>(std::min<double>(kHoldLimitMs, hold));
}

double RateControl::RttDecreaseFactor(uint64_t now, int rtt_ms) {
  if (rtt_hold_start_ms != 0 && now - rtt_hold_start_ms < kRttHoldMs)
    return 1.0;
  const double mean = rtt.Mean();
  const uint64_t since = now - rtt_last_decrease_ms;
  // Signals that follow a cut closely count as one run. With a mean of 400 ms, a gap of more than
  // 600 ms starts a new run.
  if (since > 200 && since > 1.5 * std::max(mean, 50.0))
    rtt_counter = 0;
  else
    ++rtt_counter;
  // The fifth close follow-up cuts nothing and opens a 2 s pause, which also keeps the table index
  // below at 4 or less.
  if (rtt_counter >= 5) {
    rtt_hold_start_ms = now;
    rtt_counter = 0;
    return 1.0;
  }
  rtt_last_decrease_ms = now;
  if (mean <= 50)
    return 0.95;
  if (rtt_ms < 50 && rtt_ms < mean / 2)
    rtt_counter = 0;
  static constexpr double kFactors[] = {0.8, 0.88, 0.95, 0.95, 0.95};
  return kFactors[rtt_counter];
}

RateControl *RateControl_Create(int32_t id) { return new RateControl(id); }

void RateControl_Free(RateControl *control) { delete control; }

void RateControl_SetRates(RateControl *control, uint32_t start_kbps, uint32_t min_kbps,
                          uint32_t max_kbps) {
  std::lock_guard<std::mutex> guard(control->lock);
  control->current = start_kbps * 1000;
  control->minimum = min_kbps * 1000;
  if (max_kbps != 0)
    control->maximum = max_kbps * 1000;
}

// The loss averages, decrease history and round-trip hold timers survive.
void RateControl_Reset(RateControl *control) {
  std::lock_guard<std::mutex> guard(control->lock);
  control->rtt = RateControlRttTracker();
}

int32_t RateControl_OnReceiverReport(RateControl *control, uint32_t extended_highest_sequence,
                                     uint32_t /*total_send_rate*/, uint32_t retransmission_rate,
                                     uint32_t /*media_send_rate*/, uint16_t rtt_ms,
                                     uint8_t *loss_fraction, uint32_t *new_rate) {
  std::lock_guard<std::mutex> guard(control->lock);
  RateControl &c = *control;
  const uint64_t now = NowMs();
  const uint8_t fraction = *loss_fraction;
  c.last_fraction = fraction;
  c.last_rtt = rtt_ms;

  // 1. Loss, averaged over at least ten packets and smoothed.
  if (c.previous_sequence <= extended_highest_sequence) {
    // Each report's loss fraction is weighted by the packets it covers. Reports covering fewer
    // than ten are pooled: 4 packets at 64 and 6 at 0 average 256 / 10 = 25.
    const int64_t packets = int64_t{extended_highest_sequence} - c.previous_sequence;
    c.loss_count = static_cast<int32_t>(std::min<int64_t>(c.loss_count + packets, 1 << 24));
    c.loss_sum =
        static_cast<int32_t>(std::min<int64_t>(c.loss_sum + packets * fraction, int64_t{1} << 30));
    if (c.loss_count >= kLossAveragePackets) {
      c.loss_average = c.loss_sum / c.loss_count;
      c.loss_sum = c.loss_count = 0;
    }
  }
  // A number lower than the last adds no loss but still becomes the new reference.
  c.previous_sequence = extended_highest_sequence;
  c.have_previous_sequence = true;
  // Seven eighths of the old value plus one eighth of the new average, scaled by 16. A steady
  // average of 10 settles at 160: 140 + 20.
  const int32_t smoothed = c.smoothed_loss < 0
                               ? c.loss_average * 16
                               : (14 * c.smoothed_loss + 8) / 16 + 2 * c.loss_average;
  c.smoothed_loss = static_cast<int16_t>(std::min<int32_t>(smoothed, 0x7FFF));

  // 2. Round-trip time.
  const int rtt_signal = c.rtt.Update(rtt_ms);
  if (c.current == 0)
    return -1;

  // 3. Decision.
  double next = c.current;
  bool decreased = false;
  // While loss is this high a round-trip signal is not acted on, even when the spacing rule blocks
  // the loss decrease.
  if (c.smoothed_loss >= kLossDecreaseLevel) {
    if (now - c.last_decrease_ms > kDecreaseSpacingMs || c.loss_average > kLossAverageDecrease) {
      // Further decreases before the next increase are not recorded, so one congested spell does
      // not fill the history with ever lower rates.
      if (c.last_increase_ms >= c.last_decrease_ms)
        c.RecordDecrease(now);
      c.last_decrease_ms = now;
      // At a smoothed loss of 160, 1000000 becomes 1000000 * 246 / 256 = 960937. The 64-bit
      // product keeps rates above about 16 Mbit/s from overflowing.
      next = static_cast<double>(uint64_t{c.current} *
                                 static_cast<uint32_t>(256 - c.smoothed_loss / 16) / 256);
      decreased = true;
    }
  } else if (rtt_signal == 1) {
    next = c.current * c.RttDecreaseFactor(now, rtt_ms);
    // Set even when the factor is 1.0, so a signal that cuts nothing still delays growth by five
    // seconds.
    c.last_decrease_ms = now;
    decreased = true;
  }
  // Growth needs low loss and few retransmissions, and room below earlier trouble. With a mean
  // decrease rate of 1000000 and a factor of 1.22, the rate grows freely below about 819672; above
  // that it waits for the hold to expire.
  if (!decreased && 0.1 * c.current > retransmission_rate &&
      c.loss_average <= kLossAverageIncrease && c.smoothed_loss < kLossIncreaseLevel &&
      now - c.last_increase_ms > kIncreaseSpacingMs &&
      now - c.last_decrease_ms > kIncreaseAfterDecreaseMs &&
      (c.history_mean == 0 || c.history_mean > c.BandFactor() * c.current ||
       (c.hold_until_ms != 0 && now > c.hold_until_ms))) {
    c.last_increase_ms = now;
    next = std::round(c.current * 1.05);
    if (next < 10000)
      next += 1000;
  }

  // 4. Within the limits.
  uint32_t rate = static_cast<uint32_t>(std::min<double>(next, c.maximum));
  // Applied after the maximum, so the minimum wins if the two conflict.
  rate = std::max(rate, c.minimum);
  c.current = rate;
  *loss_fraction = static_cast<uint8_t>(std::min(c.smoothed_loss / 16, 255));
  *new_rate = rate;
  c.last_update_ms = now;
  return 0;
}

} // namespace webrtc
