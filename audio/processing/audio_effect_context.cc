#include "audio/processing/audio_effect_context.h"

#include <algorithm>

namespace webrtc {

void AudioEffectContext::Init() {
  state = std::make_unique<VoiceEffectState>();
  std::fill(std::begin(kinds), std::end(kinds), 0);
  level = 1.0f;
}

void AudioEffectContext::Release() { state.reset(); }

void AudioEffectContext::Process(int16_t *samples, int count, int sample_rate_hz) {
  if (state)
    VoiceEffectProcess(state.get(), samples, count, sample_rate_hz, kinds, level);
}

} // namespace webrtc
