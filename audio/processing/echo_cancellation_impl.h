// The processing module's echo canceller: one library core per capture and far-end channel
// pair, fed the far-end low band and run on the capture bands. Setters and processing run under
// the module's lock; set_stream_drift_samples is a plain store from the recording thread.
#ifndef AUDIO_PROCESSING_ECHO_CANCELLATION_IMPL_H_
#define AUDIO_PROCESSING_ECHO_CANCELLATION_IMPL_H_

#include <atomic>

#include "audio/processing/audio_processing.h"
#include "audio/processing/processing_component.h"

namespace webrtc {

class AudioBuffer;
class AudioProcessingImpl;
struct EchoCancellerCore;

class EchoCancellationImpl : public EchoCancellation, public ProcessingComponent {
public:
  explicit EchoCancellationImpl(const AudioProcessingImpl *module);
  ~EchoCancellationImpl() override;

  // Refused (-6) while mobile echo control is on.
  int Enable(bool enable) override;
  bool is_enabled() const override { return is_component_enabled(); }
  int enable_drift_compensation(bool enable) override;
  bool is_drift_compensation_enabled() const { return drift_compensation_; }
  // 8000..96000 Hz.
  int set_device_sample_rate_hz(int rate) override;
  int device_sample_rate_hz() const { return device_sample_rate_hz_; }
  int set_stream_drift_samples(int drift) override;
  int stream_drift_samples() const { return stream_drift_samples_; }
  // 0 low, 1 moderate, 2 high.
  int set_suppression_level(int level) override;
  int suppression_level() const { return suppression_level_; }
  bool stream_has_echo() const { return stream_has_echo_; }
  int enable_metrics(bool enable) override;
  bool are_metrics_enabled() const override { return metrics_; }
  int GetMetrics(Metrics *metrics) override;
  int enable_delay_logging(bool enable) override;
  bool is_delay_logging_enabled() const override { return delay_logging_; }
  int GetDelayMetrics(int *median, int *std) override;
  int enable_delay_adaptation(bool enable) override;
  bool is_delay_adaptation_enabled() const { return delay_adaptation_; }

  int Initialize() override;
  // The far end's low band into every core. 0 or the core's mapped error.
  int ProcessRenderAudio(AudioBuffer *audio);
  // Cancels the echo in the capture bands in place. -11 without this block's stream delay (or
  // drift while drift compensation is on); the core's delay warning does not stop it.
  int ProcessCaptureAudio(AudioBuffer *audio);

private:
  void *CreateHandle() const override;
  int InitializeHandle(void *handle) const override;
  int ConfigureHandle(void *handle) const override;
  int DestroyHandle(void *handle) const override;
  int NumHandlesRequired() const override;
  int GetHandleError(void *handle) const override;

  const AudioProcessingImpl *const module_;
  const EchoCancellerCore *const core_;
  bool drift_compensation_ = false;
  bool metrics_ = false;
  int suppression_level_ = 1;
  int device_sample_rate_hz_ = 48000;
  // Stored by the recording thread without the lock, also while another thread re-initialises.
  std::atomic<int> stream_drift_samples_{0};
  std::atomic<bool> was_stream_drift_set_{false};
  bool stream_has_echo_ = false;
  bool delay_logging_ = false;
  bool delay_adaptation_ = false;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_ECHO_CANCELLATION_IMPL_H_
