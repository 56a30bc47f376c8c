// Speech level meter over a stream of 10 ms frames: a 0..9 level for indicators, a full-range
// peak, the running peak average and the metered time. Updated on one audio thread; the
// sub-interfaces read and clear it from the engine threads, so a lock guards every field.
#ifndef AUDIO_VOICE_ENGINE_AUDIO_LEVEL_H_
#define AUDIO_VOICE_ENGINE_AUDIO_LEVEL_H_

#include <cstdint>
#include <memory>
#include <mutex>

#include "audio/processing/rms_level_estimator.h"

namespace webrtc {

class AudioFrame;

namespace voe {

class AudioLevel {
public:
  // `rms` may be null: the meter then reports an RMS level of 0.
  explicit AudioLevel(std::unique_ptr<RmsLevelEstimator> rms = nullptr);
  virtual ~AudioLevel() = default;

  void ComputeLevel(const AudioFrame &frame);
  uint8_t Level() const;
  int16_t LevelFullRange() const;
  int32_t PeakAverage() const;
  int32_t Duration() const;
  int32_t RmsLevel() const;
  void Clear();

private:
  mutable std::mutex lock_;
  int16_t absolute_max_ = 0;
  int16_t count_ = 0;
  uint8_t level_ = 0;
  int16_t level_full_range_ = 0;
  std::unique_ptr<RmsLevelEstimator> rms_;
  int32_t maxima_sum_ = 0;
  int32_t peak_average_ = 0;
  int32_t duration_ms_ = 0;
};

} // namespace voe
} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_AUDIO_LEVEL_H_
