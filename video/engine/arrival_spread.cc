/*
 * Keeps recent transits in a ring and recomputes their minimum and percentile spread after each
 * picture it lets in. Add checks for a timeline jump, then for the end of a hold, then whether the
 * picture counts; that last check uses the estimate left by earlier pictures.
 */
#include "video/engine/arrival_spread.h"

#include <algorithm>
#include <cstdlib>

namespace webrtc {
namespace {

constexpr int64_t kTimelineJumpMs = 60000;

} // namespace

void ArrivalSpread::Reset() { *this = ArrivalSpread(); }

void ArrivalSpread::Add(int32_t transit_ms, uint32_t arrival_ms) {
  if (count_ > 0 && std::llabs(int64_t{transit_ms} - last_ms_) > kTimelineJumpMs)
    Reset();
  if (count_ > 0 && int64_t{transit_ms} - last_ms_ > kHoldMs) {
    held_ = true;
    hold_ended_ms_ = arrival_ms;
  }
  // Set before the filter, so a picture that stays out is still the one the next is compared with.
  last_ms_ = transit_ms;
  if (KeptBackByHold(transit_ms, arrival_ms))
    return;
  transits_[next_] = transit_ms;
  next_ = (next_ + 1) % kHistory;
  count_ = std::min(count_ + 1, kHistory);
  Estimate();
}

bool ArrivalSpread::KeptBackByHold(int32_t transit_ms, uint32_t arrival_ms) {
  if (!held_ || !has_estimate())
    return false;
  // Minimum 40, hold ended at 10000: transit 1540 arriving at 10050 is 1500 late, due at -1450, so
  // it stays out if the spread is below 1500.
  const int32_t late_ms = transit_ms - minimum_ms_;
  // When it would have come on the path's quickest transit.
  const int32_t due_after_hold_ms =
      static_cast<int32_t>(arrival_ms - static_cast<uint32_t>(late_ms) - hold_ended_ms_);
  if (due_after_hold_ms > kTimelineJumpMs)
    held_ = false; // long past: the hold is no longer compared with (the clock may wrap)
  return held_ && due_after_hold_ms < 0 && late_ms > spread_ms_;
}

void ArrivalSpread::Estimate() {
  // A copy, because nth_element reorders and the ring must keep its order of arrival for
  // overwriting.
  std::array<int32_t, kHistory> sorted = transits_;
  const auto end = sorted.begin() + count_;
  minimum_ms_ = *std::min_element(sorted.begin(), end);
  // The index is 7 of 8 entries, the largest, and 496 of 512.
  const auto rank = sorted.begin() + count_ * kPercentile / 100;
  std::nth_element(sorted.begin(), rank, end);
  spread_ms_ = *rank - minimum_ms_;
}

} // namespace webrtc
