/*
 * Derives the rate from the growth of a running total; a window closes only when units_second is
 * called, so rare calls mean long windows.
 */
#include "base/rate_tracker.h"

#include "base/time_utils.h"

namespace talk_base {

void RateTracker::Update(uint64_t units) { total_units_ += units; }

uint64_t RateTracker::units_second() {
  const uint32_t now = Time();
  if (window_start_time_ == kNoTime) {
    window_start_time_ = now;
    window_start_total_ = total_units_;
    return 0;
  }
  const int32_t elapsed_ms = TimeDiff(now, window_start_time_);
  if (elapsed_ms >= 1000) {
    // Multiplying first keeps precision: 1000 units in 2000 ms give 1000000 / 2000 = 500, while
    // 1000 / 2000 would already be 0.
    units_second_ = (total_units_ - window_start_total_) * 1000 / static_cast<uint64_t>(elapsed_ms);
    window_start_time_ = now;
    window_start_total_ = total_units_;
  }
  return units_second_;
}

uint32_t RateTracker::Time() const { return talk_base::Time(); }

} // namespace talk_base
