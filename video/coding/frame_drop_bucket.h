// A leaky bucket of encoded bits against the target bit rate that says which frames the sender
// should drop; key frames above their usual size are paid back over the following frames.
// A plain value; its owner (the media optimisation) locks it.
#ifndef VIDEO_CODING_FRAME_DROP_BUCKET_H_
#define VIDEO_CODING_FRAME_DROP_BUCKET_H_

#include <cstddef>
#include <cstdint>

#include "video/coding/smoothed_value.h"

namespace webrtc {

class FrameDropBucket {
public:
  FrameDropBucket() { Reset(); }

  void Reset();
  void SetRate(float kbps);
  void Fill(size_t bytes, bool key_frame);
  void Leak(uint32_t frame_rate);
  bool Drop();
  // Network feedback: bits that left late still count against the bucket.
  void AddKbits(float kbits);

  bool enabled() const { return enabled_; }
  float level() const { return level_; }
  float size() const { return size_; }
  float target_kbps() const { return target_kbps_; }

private:
  SmoothedValue key_frame_size_{0.9f};
  SmoothedValue key_frame_ratio_{0.99f};
  float key_frame_spread_ = 0;
  int32_t key_frame_compensation_count_ = 0;
  float level_ = 0;
  float size_ = 0;
  float target_kbps_ = 0;
  bool enabled_ = true;
  float average_fill_ = 0;
  float target_per_frame_ = 0;
  float drop_credit_ = 0;
  float overshoot_ = 0;
};

} // namespace webrtc

#endif // VIDEO_CODING_FRAME_DROP_BUCKET_H_
