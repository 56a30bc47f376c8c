// The play-out speed decision of the audio jitter buffer: from the delay of every packet examined,
// the target delay and the buffered span it tells the time-stretcher to slow down, play normally
// or speed up. Lives on the playout thread inside the jitter-buffer core.
#ifndef AUDIO_CODING_NETEQ_PLAYOUT_STATE_H_
#define AUDIO_CODING_NETEQ_PLAYOUT_STATE_H_

#include <cstdint>

namespace webrtc::neteq {

enum class PlayoutMode : int32_t {
  kSlowDown = -1,
  kNormal = 0,
  kAccelerate = 1,
  kAccelerateFast = 2,
};

class PlayoutState {
public:
  // One examined packet: its delay, the target, the tolerance around it and the excess of the
  // buffered span over the minimum delay (all ms).
  void Update(int32_t delay_ms, int32_t target_ms, int32_t tolerance_ms, int32_t excess_span_ms);

  // After a long concealment the delay lands anywhere in the tolerance band and would stay there;
  // this forgets the delays before it and steers the next ones back to the target, as a move of
  // the target does.
  void ReturnToTarget();

  PlayoutMode mode() const { return mode_; }
  int32_t floor_ms() const { return floor_; }
  int32_t peak_ms() const { return peak_; }

private:
  void Settle(int32_t target_ms);

  int32_t floor_ = 0; // rises 1 ms a packet, falls to any lower delay at once
  int32_t peak_ = 0;  // falls slowly, rises to any higher delay at once
  PlayoutMode mode_ = PlayoutMode::kNormal;
  bool returning_ = false;     // the narrow band holds until the delay has met the target
  int32_t settled_target_ = 0; // the target the delay last met
};

} // namespace webrtc::neteq

#endif // AUDIO_CODING_NETEQ_PLAYOUT_STATE_H_
