/*
 * Decides frame by frame what to drop, from the time since the last kept frame and a smoothed
 * interval between kept frames, which also yields the estimated rate. A stored time of 0 counts as
 * not yet set.
 */
#include "video/coding/video_decimator.h"

#include <algorithm>

namespace webrtc {
namespace {

constexpr uint32_t kLongestLookBackMs = 333;
// 124 fps.
constexpr float kShortestKeptIntervalMs = 8.064516f;

} // namespace

void VPMVideoDecimator::SetMaxFrameRate(uint32_t fps) {
  max_frame_rate_ = std::clamp<uint32_t>(fps, 3, 31);
  min_interval_ms_ = 1000 / max_frame_rate_;
}

bool VPMVideoDecimator::DropFrame(uint32_t time_ms) {
  if (last_kept_ms_ == 0)
    last_kept_ms_ = time_ms - std::min(3 * min_interval_ms_, kLongestLookBackMs);
  // The smoothed interval lets a frame through early while the kept rate is below the cap: at 31
  // fps an average of 33 ms gives 1023, above 1000.
  const bool keep = time_ms - last_kept_ms_ > min_interval_ms_ || kept_interval_ms_ == 0 ||
                    static_cast<float>(max_frame_rate_) * kept_interval_ms_ > 1000;
  if (keep) {
    const uint32_t since_kept = time_ms - last_kept_ms_;
    last_kept_ms_ = time_ms;
    // A quarter of the new gap counts: an average of 60 ms and a gap of 40 ms give 55 ms.
    kept_interval_ms_ = 0.25f * static_cast<float>(since_kept) + 0.75f * kept_interval_ms_;
  }
  if (previous_time_ms_ == 0) {
    previous_time_ms_ = time_ms - 3 * min_interval_ms_;
    // Unsigned: "older" is a larger distance back.
    if (time_ms - previous_time_ms_ > kLongestLookBackMs)
      previous_time_ms_ = time_ms - kLongestLookBackMs;
  }
  incoming_interval_ms_ =
      0.25f * static_cast<float>(time_ms - previous_time_ms_) + 0.75f * incoming_interval_ms_;
  previous_time_ms_ = time_ms;
  return !keep;
}

float VPMVideoDecimator::EstimatedFrameRate() const {
  return 1000.0f / std::max(kShortestKeptIntervalMs, kept_interval_ms_);
}

} // namespace webrtc
