// The voice-effect component of the processing module: the last step of capture processing,
// which changes the sound of the local voice with up to three effects and a pitch factor. The
// setters may be called from any thread while the capture thread processes; enabling and
// processing run under the module's lock.
#ifndef AUDIO_PROCESSING_AUDIO_EFFECT_IMPL_H_
#define AUDIO_PROCESSING_AUDIO_EFFECT_IMPL_H_

#include <atomic>
#include <cstdint>

#include "audio/processing/audio_processing.h"
#include "audio/processing/processing_component.h"
#include "audio/processing/voice_effect_state.h"

namespace webrtc {

class CriticalSectionWrapper;

class AudioEffectImpl : public AudioEffect, public ProcessingComponent {
public:
  // `module_lock` is the owning module's lock, borrowed.
  explicit AudioEffectImpl(CriticalSectionWrapper *module_lock);
  ~AudioEffectImpl() override;

  int Enable(bool enable) override;
  bool is_enabled() const override;
  bool set_effect(int slot, int kind) override;
  bool set_level(float level) override;

  // The module's rate, set before each block.
  void set_sample_rate(int sample_rate_hz) { sample_rate_hz_ = sample_rate_hz; }
  // Runs the effects on the block's first channel (full band) in place when enabled. 0.
  int ProcessCaptureAudio(int16_t *channel, int samples_per_channel);

private:
  void *CreateHandle() const override;
  int InitializeHandle(void *handle) const override;
  int ConfigureHandle(void *handle) const override;
  int DestroyHandle(void *handle) const override;
  int NumHandlesRequired() const override { return 1; }
  int GetHandleError(void *handle) const override;

  CriticalSectionWrapper *const module_lock_;
  // Written by any thread without the lock, read by the capture thread.
  std::atomic<int32_t> kinds_[kVoiceEffectSlots];
  std::atomic<float> level_{1.0f};
  int sample_rate_hz_ = 16000;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_AUDIO_EFFECT_IMPL_H_
