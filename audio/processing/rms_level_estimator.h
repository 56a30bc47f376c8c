// The RMS level of the audio sent with each encoded frame and shown by the level meters. Used on
// one audio thread.
#ifndef AUDIO_PROCESSING_RMS_LEVEL_ESTIMATOR_H_
#define AUDIO_PROCESSING_RMS_LEVEL_ESTIMATOR_H_

namespace webrtc {

class AudioFrame;

class RmsLevelEstimator {
public:
  virtual ~RmsLevelEstimator() = default;
  virtual void Reset() = 0;
  // Stereo samples are halved first.
  virtual void Process(const AudioFrame &frame) = 0;
  // 0..127 in -dBov; restarts the sum.
  virtual int RMS() = 0;
  // 0..32767, without restarting the sum.
  virtual int RmsAmplitude() const = 0;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_RMS_LEVEL_ESTIMATOR_H_
