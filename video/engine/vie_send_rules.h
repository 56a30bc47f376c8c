// The shared encoder's per-frame rules, kept apart so that each can be followed alone: the
// outgoing size for a pixel budget, the run of dropped frames that asks for a key frame, the
// watch on a lasting low target rate, and the codec speed from frame rate and CPU load. Plain
// values; the encoder calls them under its lock.
#ifndef VIDEO_ENGINE_VIE_SEND_RULES_H_
#define VIDEO_ENGINE_VIE_SEND_RULES_H_

#include <cstdint>

#include "base/cpu_wrapper.h"

namespace webrtc {

// Halves both sides together until the area is at most 1.5 x `pixel_limit`, then keeps the
// sides even and within the frame.
void HalvedSendSize(uint32_t frame_width, uint32_t frame_height, uint32_t pixel_limit,
                    uint32_t *width, uint32_t *height);

// Counts the frames dropped in a row; true when the run calls for a key frame (a run longer than
// `limit`, at its end or every `limit` + 1 drops).
class DropRun {
public:
  static constexpr uint32_t kCameraLimit = 20;
  static constexpr uint32_t kScreenLimit = 200;

  bool OnDropped(uint32_t limit);
  bool OnKept(uint32_t limit);
private:
  uint32_t consecutive_ = 0;
};

// True once a target rate below 35 kbit/s has lasted more than 10 s; the watch then restarts.
class LowRateWatch {
public:
  static constexpr uint32_t kLowKbps = 35;
  static constexpr uint32_t kLastingMs = 10000;

  bool Update(uint32_t target_kbps, uint32_t now_ms);
  void Reset() { since_ms_ = 0; }

private:
  uint32_t since_ms_ = 0;
};

// The codec speed: its complexity moved by the smoothed shortfall of the frame rate and the CPU
// load above 80 %, re-evaluated every 5 s, within -16..-3.
class SpeedAdjust {
public:
  // `cpu` (may be null: no change) is read only when an evaluation is due.
  int32_t Update(uint32_t now_ms, float estimated_fps, float max_fps, CpuWrapper *cpu,
                 int32_t complexity);
  void Reset();

private:
  bool started_ = false;
  uint32_t checked_ms_ = 0;
  int32_t adjustment_ = 0;
  double rate_smoothed_ = 0;
  double cpu_smoothed_ = 0;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_SEND_RULES_H_
