#include "audio/processing/audio_effect_impl.h"

#include "base/critical_section_wrapper.h"

namespace webrtc {

AudioEffectImpl::AudioEffectImpl(CriticalSectionWrapper *module_lock) : module_lock_(module_lock) {
  for (std::atomic<int32_t> &kind : kinds_)
    kind.store(0);
}

AudioEffectImpl::~AudioEffectImpl() { Destroy(); }

int AudioEffectImpl::Enable(bool enable) {
  CriticalSectionScoped lock(module_lock_);
  return EnableComponent(enable);
}

bool AudioEffectImpl::is_enabled() const { return is_component_enabled(); }

bool AudioEffectImpl::set_effect(int slot, int kind) {
  if (static_cast<unsigned>(slot) >= kVoiceEffectSlots)
    return false;
  kinds_[slot].store(kind, std::memory_order_relaxed);
  return true;
}

bool AudioEffectImpl::set_level(float level) {
  if (!(level > 0.01f && level <= 100))
    return false;
  level_.store(level, std::memory_order_relaxed);
  return true;
}

int AudioEffectImpl::ProcessCaptureAudio(int16_t *channel, int samples_per_channel) {
  if (!is_component_enabled())
    return 0;
  int32_t kinds[kVoiceEffectSlots];
  for (int slot = 0; slot < kVoiceEffectSlots; ++slot)
    kinds[slot] = kinds_[slot].load(std::memory_order_relaxed);
  VoiceEffectProcess(static_cast<VoiceEffectState *>(handle(0)), channel, samples_per_channel,
                     sample_rate_hz_, kinds, level_.load(std::memory_order_relaxed));
  return 0;
}

void *AudioEffectImpl::CreateHandle() const { return new VoiceEffectState; }

int AudioEffectImpl::InitializeHandle(void *handle) const {
  ClearVoiceEffectState(static_cast<VoiceEffectState *>(handle));
  return 0;
}

int AudioEffectImpl::ConfigureHandle(void *) const { return 0; }

int AudioEffectImpl::DestroyHandle(void *handle) const {
  delete static_cast<VoiceEffectState *>(handle);
  return 0;
}

int AudioEffectImpl::GetHandleError(void *) const { return -1; }

} // namespace webrtc
