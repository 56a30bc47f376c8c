// The processing module's gain control: analyses each captured block before echo cancellation,
// brings its level towards the target after the other components, and proposes the next
// analog microphone level. Runs under the module's lock; `enable_digital_stage` may be called
// from any thread.
#ifndef AUDIO_PROCESSING_GAIN_CONTROL_IMPL_H_
#define AUDIO_PROCESSING_GAIN_CONTROL_IMPL_H_

#include <atomic>
#include <cstdint>
#include <vector>

#include "audio/processing/audio_processing.h"
#include "audio/processing/processing_component.h"

namespace webrtc {

class AudioBuffer;
class AudioProcessingImpl;

class GainControlImpl : public GainControl, public ProcessingComponent {
public:
  explicit GainControlImpl(const AudioProcessingImpl *module) : module_(module) {}
  ~GainControlImpl() override;

  int Enable(bool enable) override;
  bool is_enabled() const override { return is_component_enabled(); }
  int set_mode(Mode mode) override;
  Mode mode() const override { return mode_; }
  int set_config(int target_level_dbfs, int compression_gain_db, bool limiter) override;
  int target_level_dbfs() const override { return target_level_dbfs_; }
  int compression_gain_db() const override { return compression_gain_db_; }
  bool is_limiter_enabled() const override { return limiter_; }
  int set_stream_analog_level(int level) override;
  int stream_analog_level() override { return analog_capture_level_; }
  int enable_digital_stage(bool enable) override;
  bool stream_is_saturated() const override { return stream_is_saturated_; }

  // Also restarts the analog levels at 127 when enabled.
  int Initialize() override;

  // The played-out block's low band (channels 0 and 1 mixed when stereo).
  int ProcessRenderAudio(AudioBuffer *audio);
  // Before echo cancellation: the level analysis of each channel.
  int AnalyzeCaptureAudio(AudioBuffer *audio);
  // After voice detection: the digital gain and the level update; -11 in adaptive analog mode
  // without an analog level set for the block.
  int ProcessCaptureAudio(AudioBuffer *audio);

private:
  void *CreateHandle() const override;
  int InitializeHandle(void *handle) const override;
  int ConfigureHandle(void *handle) const override;
  int DestroyHandle(void *handle) const override;
  int NumHandlesRequired() const override;
  int GetHandleError(void *handle) const override;

  const AudioProcessingImpl *const module_;
  Mode mode_ = kAdaptiveAnalog;
  bool limiter_ = true;
  int target_level_dbfs_ = 3;
  int compression_gain_db_ = 9;
  // Set by the call's participant count from another thread.
  std::atomic<bool> digital_stage_{true};
  std::vector<int32_t> capture_levels_;
  int analog_capture_level_ = 0;
  bool was_analog_level_set_ = false;
  bool stream_is_saturated_ = false;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_GAIN_CONTROL_IMPL_H_
