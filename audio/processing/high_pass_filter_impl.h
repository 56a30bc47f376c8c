// The processing module's high-pass filter: removes DC and hum from each output channel's low
// band before the other components see it. Enabling and processing run under the module's lock.
#ifndef AUDIO_PROCESSING_HIGH_PASS_FILTER_IMPL_H_
#define AUDIO_PROCESSING_HIGH_PASS_FILTER_IMPL_H_

#include "audio/processing/audio_processing.h"
#include "audio/processing/processing_component.h"

namespace webrtc {

class AudioBuffer;
class AudioProcessingImpl;

class HighPassFilterImpl : public HighPassFilter, public ProcessingComponent {
public:
  explicit HighPassFilterImpl(const AudioProcessingImpl *module) : module_(module) {}
  ~HighPassFilterImpl() override;

  // The 8 kHz response is taken when the handles are next initialised.
  int Enable(bool enable, bool alternative_8k) override;
  bool is_enabled() const { return is_component_enabled(); }

  // Filters each channel's low band in place when enabled. 0.
  int ProcessCaptureAudio(AudioBuffer *audio);

private:
  void *CreateHandle() const override;
  int InitializeHandle(void *handle) const override;
  int ConfigureHandle(void *handle) const override;
  int DestroyHandle(void *handle) const override;
  int NumHandlesRequired() const override;
  int GetHandleError(void *handle) const override;

  const AudioProcessingImpl *const module_;
  bool alternative_8k_ = false;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_HIGH_PASS_FILTER_IMPL_H_
