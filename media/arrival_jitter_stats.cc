#include "media/arrival_jitter_stats.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace webrtc {
namespace {

// Within this many packets a late packet counts as near.
constexpr int kNearPackets = 2;
constexpr int kLateCountedPackets = 256;
// Backward jumps in a row that are taken as a restart of the sender's numbering.
constexpr int kJumpsBeforeRestart = 6;
constexpr double kTiny = 0.00000001;
// Spreads from this size on are left out of the moments.
constexpr int32_t kLargestCountedSpread = 65536;
constexpr int32_t kTicksPerMs = 90;

int SequenceDifference(int a, int b) { return static_cast<int16_t>(static_cast<uint16_t>(a - b)); }

} // namespace

void ArrivalJitterStats::Reset(int window) {
  *this = ArrivalJitterStats();
  window_ = std::clamp(window, 1, kMaxWindow);
}

void ArrivalJitterStats::ClearHistory() {
  history_count_ = 0;
  timestamps_ = RtpTimestampUnwrapper();
  highest_sequence_ = 0;
  has_highest_ = false;
  in_loss_run_ = false;
  ClearSequenceMap();
}

void ArrivalJitterStats::ClearSequenceMap() {
  std::fill(std::begin(missing_), std::end(missing_), 0);
}

bool ArrivalJitterStats::IsMissing(int sequence_number) const {
  return missing_[sequence_number & (kSequenceMapSize - 1)] != 0;
}

void ArrivalJitterStats::SetMissing(int sequence_number, bool missing) {
  missing_[sequence_number & (kSequenceMapSize - 1)] = missing ? 1 : 0;
}

void ArrivalJitterStats::Update(uint32_t arrival_ms, uint32_t timestamp_90khz,
                                int sequence_number) {
  ++report_.samples;
  const uint32_t media_ms = RtpTimeMs(timestamps_.Unwrap(timestamp_90khz), kTicksPerMs);
  transit_[history_count_++] = static_cast<int32_t>(arrival_ms - media_ms);
  if (history_count_ >= window_)
    CloseWindow();
  if (sequence_number >= 0)
    UpdateSequence(sequence_number & 0xFFFF);
}

void ArrivalJitterStats::CloseWindow() {
  const int32_t lowest = *std::min_element(transit_, transit_ + history_count_);
  window_minimum_ = lowest;
  has_window_ = true;
  int64_t sum = 0;
  int32_t largest = 0;
  for (int i = 0; i < history_count_; ++i) {
    transit_[i] -= lowest;
    sum += transit_[i];
    largest = std::max(largest, transit_[i]);
  }
  if (largest < kLargestCountedSpread) {
    window_mean_ = static_cast<int32_t>(sum / history_count_);
    window_largest_ = largest;
    for (int i = 0; i < history_count_; ++i) {
      all_samples_.Add(transit_[i], report_.all_samples);
      if (transit_[i] > window_mean_)
        above_mean_.Add(transit_[i], report_.above_mean);
    }
  }
  report_.largest_spread_ms = std::max(report_.largest_spread_ms, window_largest_);
  history_count_ = 0;
  running_mean_ += (window_mean_ - running_mean_) / (report_.samples / window_);
  report_.mean_spread_ms = static_cast<int32_t>(running_mean_);
}

void ArrivalJitterStats::UpdateSequence(int sequence) {
  if (!has_highest_) {
    has_highest_ = true;
    highest_sequence_ = sequence;
    SetMissing(sequence, false);
    return;
  }
  const int behind = SequenceDifference(highest_sequence_, sequence);
  if (behind < 0) {
    if (behind < -(kSequenceMapSize - 1)) {
      highest_sequence_ = sequence;
      ClearSequenceMap();
    }
    // A number whose slot is still marked from a lap ago was never received.
    for (int number = highest_sequence_ + 1; SequenceDifference(sequence, number) >= 0; ++number) {
      if (IsMissing(number)) {
        ++report_.lost_packets;
        if (!in_loss_run_)
          ++report_.loss_runs;
        in_loss_run_ = true;
      } else {
        in_loss_run_ = false;
      }
      SetMissing(number, true);
    }
    highest_sequence_ = sequence;
    SetMissing(sequence, false);
  } else if (behind > kSequenceMapSize - 1) {
    ++report_.backward_jumps;
    if (++report_.backward_jump_run >= kJumpsBeforeRestart) {
      report_.backward_jump_run = 0;
      report_.backward_jumps -= kJumpsBeforeRestart - 1;
      highest_sequence_ = sequence;
      ClearSequenceMap();
    }
  } else {
    const bool filled_hole = IsMissing(sequence);
    SetMissing(sequence, false);
    if (behind <= kLateCountedPackets) {
      if (behind <= kNearPackets)
        ++(filled_hole ? report_.holes_filled_near : report_.duplicates_near);
      else
        ++(filled_hole ? report_.holes_filled_far : report_.duplicates_far);
    }
  }
  const int oldest_checked = highest_sequence_ - 5;
  if (SequenceDifference(sequence, oldest_checked) >= 0 && IsMissing(oldest_checked) &&
      !IsMissing(highest_sequence_ - 1) && !IsMissing(highest_sequence_ - 2) &&
      !IsMissing(highest_sequence_ - 3) && !IsMissing(highest_sequence_ - 4))
    ++report_.old_losses;
}

void ArrivalJitterStats::MomentAccumulator::Add(int32_t sample, JitterMoments &report) {
  const double x = sample;
  const double n = count + 1.0;
  const double previous_mean = mean;
  const double delta = x - mean;
  const double dn = delta / n;
  const double term = delta * dn * (n - 1);
  mean += dn;
  m4 += term * dn * dn * (n * n - 3 * n + 3) + 6 * dn * dn * m2 - 4 * dn * m3;
  m3 += term * dn * (n - 2) - 3 * dn * m2;
  m2 += term;
  squared_deviation += ((x - mean) * (x - mean) - squared_deviation) / n;
  covariance += ((x - mean) * (previous_sample - previous_mean) - covariance) / n;
  if (n > 1) {
    variance += (term - variance) / (n - 1);
    report.mean = static_cast<float>(mean);
    report.deviation = static_cast<float>(std::sqrt(variance));
    report.skewness = static_cast<float>(std::sqrt(n) * m3 / (std::pow(m2, 1.5) + kTiny));
    report.kurtosis = static_cast<float>(n * m4 / (m2 * m2 + kTiny) - 3);
    report.autocorrelation = static_cast<float>(covariance / (squared_deviation + kTiny));
  }
  previous_sample = sample;
  count = static_cast<int32_t>(n);
}

} // namespace webrtc
