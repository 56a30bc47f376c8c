// Sits in front of the video encoder: measures the incoming frame rate, tells the sender which
// frames to drop to hold the target bit rate, and every ten seconds whether the sent picture
// area should be quartered or quadrupled. Any thread: the frame, encoder and network threads of
// the sending path share it under its lock.
#ifndef VIDEO_CODING_MEDIA_OPTIMIZATION_H_
#define VIDEO_CODING_MEDIA_OPTIMIZATION_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/critical_section_wrapper.h"
#include "video/coding/frame_drop_bucket.h"

namespace webrtc {

// The bit rate (kbit/s at 25 frames per second) a picture of `area` pixels needs, raised for
// complex content (complexity below -6).
int32_t TableBitrate(uint32_t area, int32_t complexity);

struct SizeDecisionStats {
  float bitrate_sum = 0;
  int32_t frame_rate_sum = 0;
  float samples = 0;
};

class VCMMediaOptimization {
public:
  static constexpr uint32_t kArrivalHistory = 90;
  // The mode that decides at once, without the ten-second wait.
  static constexpr int32_t kDecideNow = 3;

  VCMMediaOptimization();

  void Reset();
  // For every frame offered to the encoder.
  bool DropFrame();
  int32_t IncomingFrameRate();
  void UpdateWithEncodedFrame(size_t length, int32_t frame_type, const uint8_t *data);
  void SetTargetBitrate(uint32_t kbps);
  void OnNetworkFeedback(size_t bytes);
  // The outgoing size changed.
  void Restart(uint32_t kbps);
  // The target bit rate (kbit/s); `out_area` the area to send next. `dropped_frames` is read
  // and cleared after a decision.
  int32_t AdjustOutgoingSize(uint32_t area, uint32_t *out_area, int32_t complexity,
                             uint32_t *dropped_frames, int32_t mode);
  static int32_t RequiredBitrate(uint32_t area, uint32_t frame_rate, int32_t complexity);

private:
  void UpdateIncomingFrameRate(uint32_t now_ms);

  std::unique_ptr<CriticalSectionWrapper> lock_;
  FrameDropBucket bucket_;
  int32_t incoming_frame_rate_ = 0;
  uint32_t arrival_count_ = 0;
  uint32_t arrivals_ms_[kArrivalHistory] = {};
  SizeDecisionStats stats_;
  uint32_t last_decision_ms_ = 0;
  uint32_t last_restart_ms_ = 0;
};

} // namespace webrtc

#endif // VIDEO_CODING_MEDIA_OPTIMIZATION_H_
