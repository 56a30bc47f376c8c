// The processing module's noise suppression: lowers stationary noise in each captured channel
// (both bands at 32 kHz) at one of four strengths. Runs under the module's lock.
#ifndef AUDIO_PROCESSING_NOISE_SUPPRESSION_IMPL_H_
#define AUDIO_PROCESSING_NOISE_SUPPRESSION_IMPL_H_

#include "audio/processing/audio_processing.h"
#include "audio/processing/processing_component.h"

namespace webrtc {

class AudioBuffer;
class AudioProcessingImpl;

class NoiseSuppressionImpl : public NoiseSuppression, public ProcessingComponent {
public:
  explicit NoiseSuppressionImpl(const AudioProcessingImpl *module) : module_(module) {}
  ~NoiseSuppressionImpl() override;

  int Enable(bool enable) override;
  bool is_enabled() const override { return is_component_enabled(); }
  int set_level(Level level) override;
  Level level() const override { return level_; }

  // Suppresses the noise of each channel in place.
  int ProcessCaptureAudio(AudioBuffer *audio);

private:
  void *CreateHandle() const override;
  int InitializeHandle(void *handle) const override;
  int ConfigureHandle(void *handle) const override;
  int DestroyHandle(void *handle) const override;
  int NumHandlesRequired() const override;
  int GetHandleError(void *handle) const override;

  const AudioProcessingImpl *const module_;
  Level level_ = kModerate;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_NOISE_SUPPRESSION_IMPL_H_
