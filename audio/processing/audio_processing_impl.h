// The audio processing module: cleans captured 10 ms blocks in place with its components and
// feeds played-out blocks to the components that learn from the far end. One lock serialises
// the capture and play-out threads; the components take the same lock.
#ifndef AUDIO_PROCESSING_AUDIO_PROCESSING_IMPL_H_
#define AUDIO_PROCESSING_AUDIO_PROCESSING_IMPL_H_

#include <memory>
#include <vector>

#include "audio/processing/audio_processing.h"
#include "audio/processing/debug_record.h"
#include "audio/processing/debug_record_writer.h"

namespace webrtc {

class AudioBuffer;
class AudioEffectImpl;
class CriticalSectionWrapper;
class EchoCancellationImpl;
class EchoControlMobileImpl;
class FileWrapper;
class GainControlImpl;
class HighPassFilterImpl;
class NoiseSuppressionImpl;
class ProcessingComponent;
class Resampler;
class VoiceDetectionImpl;

class AudioProcessingImpl : public AudioProcessing {
public:
  // Needs a resampler (the signal-processing library); not initialised.
  explicit AudioProcessingImpl(std::unique_ptr<Resampler> far_end_resampler);
  ~AudioProcessingImpl() override;

  int Initialize() override;
  int set_sample_rate_hz(int rate) override;
  int sample_rate_hz() const override { return sample_rate_hz_; }
  int set_num_channels(int input_channels, int output_channels) override;
  int num_input_channels() const override { return num_input_channels_; }
  int num_output_channels() const override { return num_output_channels_; }
  int set_num_reverse_channels(int channels) override;
  int num_reverse_channels() const override { return num_reverse_channels_; }
  int StartDebugRecording(const char *file_name) override;
  int StopDebugRecording() override;
  int set_stream_delay_ms(int delay_ms) override;
  int stream_delay_ms() const override { return stream_delay_ms_; }
  int set_delay_offset_ms(int offset_ms) override;
  int delay_offset_ms() const override { return delay_offset_ms_; }
  int ProcessCaptureFrame(AudioFrame *frame) override;
  int AnalyzeFarEndFrame(AudioFrame *frame) override;
  GainControl *gain_control() const override;
  HighPassFilter *high_pass_filter() const override;
  NoiseSuppression *noise_suppression() const override;
  EchoCancellation *echo_cancellation() const override;
  EchoControlMobile *echo_control_mobile() const override;
  VoiceDetection *voice_detection() const override;
  AudioEffect *voice_effect() const override;

  // For the components (which hold the lock when they call these).
  CriticalSectionWrapper *lock() const { return lock_; }
  int split_sample_rate_hz() const { return split_sample_rate_hz_; }
  bool was_stream_delay_set() const { return was_stream_delay_set_; }
  bool debug_recording() const;
  // While recording: a Configure record of one field (its result is not checked).
  void WriteConfigureField(audioproc::Configure::Field field, int value) const;
  void WriteGainControlConfig(int target_level_dbfs, int compression_gain_db,
                              bool limiter) const;
  // The echo canceller's finding on the block being processed.
  bool stream_has_echo() const;

private:
  int InitializeLocked();
  int WriteInitRecord();
  int WriteRecord(const audioproc::DebugRecord &record) const;
  bool ProcessesData() const;
  // Steps 'high-pass' to 'gain' of a captured block, on the split bands.
  int ProcessCaptureComponents(AudioBuffer *audio);
  int AnalyzeFarEndComponents(AudioBuffer *audio);

  std::unique_ptr<AudioBuffer> capture_audio_;
  // Built beside the capture buffer, so far-end blocks allocate nothing.
  std::unique_ptr<AudioBuffer> far_end_audio_;
  std::unique_ptr<EchoCancellationImpl> echo_cancellation_;
  std::unique_ptr<EchoControlMobileImpl> echo_control_mobile_;
  std::unique_ptr<GainControlImpl> gain_control_;
  std::unique_ptr<HighPassFilterImpl> high_pass_filter_;
  std::unique_ptr<NoiseSuppressionImpl> noise_suppression_;
  std::unique_ptr<VoiceDetectionImpl> voice_detection_;
  std::unique_ptr<AudioEffectImpl> audio_effect_;
  std::vector<ProcessingComponent *> components_;
  CriticalSectionWrapper *const lock_;
  std::unique_ptr<FileWrapper> debug_file_;
  std::unique_ptr<DebugRecordWriter> debug_writer_;
  int sample_rate_hz_ = 16000;
  int split_sample_rate_hz_ = 16000;
  int stream_delay_ms_ = 0;
  int delay_offset_ms_ = 0;
  bool was_stream_delay_set_ = false;
  int num_reverse_channels_ = 1;
  int num_input_channels_ = 1;
  int num_output_channels_ = 1;
  std::unique_ptr<Resampler> far_end_resampler_;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_AUDIO_PROCESSING_IMPL_H_
