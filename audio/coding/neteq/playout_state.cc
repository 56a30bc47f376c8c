#include "audio/coding/neteq/playout_state.h"

#include <algorithm>

namespace webrtc::neteq {
namespace {

// Buffered audio this far beyond the target makes the stretcher drop periods without checks.
constexpr int64_t kFastExcessMs = 300;
// The band around the target while the delay returns to it after a concealment or a move of
// the target.
constexpr int32_t kReturnToleranceMs = 10;

} // namespace

void PlayoutState::Update(int32_t delay_ms, int32_t target_ms, int32_t tolerance_ms,
                          int32_t excess_span_ms) {
  floor_ = std::min(floor_ == INT32_MAX ? floor_ : floor_ + 1, delay_ms);
  peak_ = std::max(peak_ - (peak_ >> 7) - 1, delay_ms);

  const int64_t target = target_ms;
  if (excess_span_ms > target + kFastExcessMs) {
    mode_ = PlayoutMode::kAccelerateFast;
    return;
  }
  if (mode_ == PlayoutMode::kAccelerateFast && excess_span_ms < target + kFastExcessMs)
    mode_ = PlayoutMode::kAccelerate;

  if (target_ms > settled_target_ + kReturnToleranceMs ||
      target_ms < settled_target_ - kReturnToleranceMs)
    returning_ = true;
  const int64_t band = returning_ ? std::min(tolerance_ms, kReturnToleranceMs) : tolerance_ms;
  switch (mode_) {
  case PlayoutMode::kAccelerate:
  case PlayoutMode::kAccelerateFast:
    if (floor_ <= target)
      mode_ = PlayoutMode::kNormal;
    break;
  case PlayoutMode::kSlowDown:
    if (peak_ >= target)
      mode_ = PlayoutMode::kNormal;
    break;
  case PlayoutMode::kNormal:
    if (floor_ > target + band)
      mode_ = PlayoutMode::kAccelerate;
    else if (peak_ < target - band)
      mode_ = PlayoutMode::kSlowDown;
    else if (delay_ms <= target + kReturnToleranceMs && delay_ms >= target - kReturnToleranceMs)
      Settle(target_ms); // the delay meets the target
    break;
  }
}

void PlayoutState::Settle(int32_t target_ms) {
  returning_ = false;
  settled_target_ = target_ms;
}

void PlayoutState::ReturnToTarget() {
  floor_ = INT32_MAX;
  peak_ = 0;
  returning_ = true;
}

} // namespace webrtc::neteq
