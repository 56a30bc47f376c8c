// Caps the frame rate of a stream of frames by their capture times. No lock: each owner calls it
// from one thread.
#ifndef VIDEO_CODING_VIDEO_DECIMATOR_H_
#define VIDEO_CODING_VIDEO_DECIMATOR_H_

#include <cstdint>

namespace webrtc {

class VPMVideoDecimator {
public:
  VPMVideoDecimator() = default;
  virtual ~VPMVideoDecimator() = default;

  // Clamped to 3..31 frames per second.
  void SetMaxFrameRate(uint32_t fps);
  // True when the frame captured at `time_ms` should be dropped.
  bool DropFrame(uint32_t time_ms);
  // The rate of kept frames, at most 124 fps.
  float EstimatedFrameRate() const;

private:
  uint32_t max_frame_rate_ = 31;
  uint32_t min_interval_ms_ = 32;
  uint32_t previous_time_ms_ = 0;
  uint32_t last_kept_ms_ = 0;
  float incoming_interval_ms_ = 66.666664f;
  float kept_interval_ms_ = 66.666664f;
};

} // namespace webrtc

#endif // VIDEO_CODING_VIDEO_DECIMATOR_H_
