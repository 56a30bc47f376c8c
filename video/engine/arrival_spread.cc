#include "video/engine/arrival_spread.h"

#include <algorithm>
#include <cstdlib>

namespace webrtc {
namespace {

constexpr int64_t kTimelineJumpMs = 60000;

} // namespace

void ArrivalSpread::Reset() { *this = ArrivalSpread(); }

void ArrivalSpread::Add(int32_t transit_ms) {
  if (count_ > 0 && std::llabs(int64_t{transit_ms} - last_ms_) > kTimelineJumpMs)
    Reset();
  last_ms_ = transit_ms;
  transits_[next_] = transit_ms;
  next_ = (next_ + 1) % kHistory;
  count_ = std::min(count_ + 1, kHistory);
  Estimate();
}

void ArrivalSpread::Estimate() {
  std::array<int32_t, kHistory> sorted = transits_;
  const auto end = sorted.begin() + count_;
  minimum_ms_ = *std::min_element(sorted.begin(), end);
  const auto rank = sorted.begin() + count_ * kPercentile / 100;
  std::nth_element(sorted.begin(), rank, end);
  spread_ms_ = *rank - minimum_ms_;
}

} // namespace webrtc
