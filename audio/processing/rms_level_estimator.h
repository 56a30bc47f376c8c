// The RMS level of the audio sent with each encoded frame and shown by the level meters: sums the
// energy of 10 ms frames and reports it in -dBov or as an amplitude. Used on one audio thread.
#ifndef AUDIO_PROCESSING_RMS_LEVEL_ESTIMATOR_H_
#define AUDIO_PROCESSING_RMS_LEVEL_ESTIMATOR_H_

#include <cstdint>

namespace webrtc {

class AudioFrame;

class RmsLevelEstimator {
public:
  RmsLevelEstimator() = default;
  virtual ~RmsLevelEstimator() = default;

  virtual void Reset();
  // Stereo samples are halved before squaring. Returns the energy added.
  virtual uint64_t Process(const AudioFrame &frame);
  // Counts a muted frame's samples per channel (not times its channels) as silence; returns
  // that count.
  virtual int ProcessMuted(const AudioFrame &frame);
  // 0..127 in -dBov (127 for silence or nothing measured); restarts the sum.
  virtual int RMS();
  // 0..32767, without restarting the sum.
  virtual int RMSAmplitude() const;

private:
  uint64_t sum_of_squares_ = 0;
  int32_t sample_count_ = 0;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_RMS_LEVEL_ESTIMATOR_H_
