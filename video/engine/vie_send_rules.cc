/*
 * Decides per frame how large to send, when a run of drops or a lasting low rate needs action, and
 * which codec speed to use. The classes carry state from call to call and take the time as an
 * argument, so results depend on calling them regularly.
 */
#include "video/engine/vie_send_rules.h"

#include <algorithm>

#include "video/coding/picture_size.h"

namespace webrtc {

void HalvedSendSize(uint32_t frame_width, uint32_t frame_height, uint32_t pixel_limit,
                    uint32_t *width, uint32_t *height) {
  uint64_t w = frame_width;
  uint64_t h = frame_height;
  const double budget = 1.5 * pixel_limit;
  // 1280x720 with a limit of 307200 has a budget of 460800: 921600 is over it, one halving gives
  // 640x360.
  while (w > 1 && h > 1 && static_cast<double>(w * h) > budget) {
    w /= 2;
    h /= 2;
  }
  *width = RoundUpToEven(static_cast<uint32_t>(w), frame_width);
  *height = RoundUpToEven(static_cast<uint32_t>(h), frame_height);
}

bool DropRun::OnDropped(uint32_t limit) {
  // With a limit of 20 the 21st drop in a row answers true and restarts the count.
  if (++consecutive_ > limit) {
    consecutive_ = 0;
    return true;
  }
  return false;
}

bool DropRun::OnKept(uint32_t limit) {
  const bool long_run = consecutive_ > limit;
  consecutive_ = 0;
  return long_run;
}

bool LowRateWatch::Update(uint32_t target_kbps, uint32_t now_ms) {
  if (target_kbps >= kLowKbps) {
    since_ms_ = 0;
    return false;
  }
  // 0 means that no low spell is being timed.
  if (since_ms_ == 0) {
    since_ms_ = now_ms;
    return false;
  }
  if (now_ms - since_ms_ > kLastingMs) {
    since_ms_ = 0;
    return true;
  }
  return false;
}

int32_t SpeedAdjust::Update(uint32_t now_ms, float estimated_fps, float max_fps, CpuWrapper *cpu,
                            int32_t complexity) {
  if (!started_) {
    started_ = true;
    checked_ms_ = now_ms;
  }
  if (cpu != nullptr && now_ms - checked_ms_ > 5000) {
    const int32_t cpu_load = cpu->CpuUsage();
    const double rate = static_cast<double>(estimated_fps) - max_fps;
    const double cpu = static_cast<double>(cpu_load) - 80;
    const double rate_smoothed = 0.9 * rate_smoothed_ + 0.1 * rate;
    const double cpu_smoothed = 0.9 * cpu_smoothed_ + 0.1 * cpu;
    // From zero averages, 20 of 30 fps at 100 % load gives -1.4 - 1.4 + 0.5 = -2.3, cut to -2.
    adjustment_ = static_cast<int32_t>(
        (rate + (rate - rate_smoothed_) + rate_smoothed) * 0.333333 * 0.2 +
        (cpu + (cpu - cpu_smoothed_) + cpu_smoothed) * (-0.333333) * 0.1 + 0.5);
    rate_smoothed_ = rate_smoothed;
    cpu_smoothed_ = cpu_smoothed;
    checked_ms_ = now_ms;
  }
  return std::clamp(complexity + adjustment_, -16, -3);
}

void SpeedAdjust::Reset() {
  rate_smoothed_ = 0;
  cpu_smoothed_ = 0;
}

} // namespace webrtc
