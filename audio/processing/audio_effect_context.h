// Applies the voice effects to locally recorded audio before it is written to a recording. Its
// user stores the kinds per slot and the pitch level and serialises the calls; it has no lock.
#ifndef AUDIO_PROCESSING_AUDIO_EFFECT_CONTEXT_H_
#define AUDIO_PROCESSING_AUDIO_EFFECT_CONTEXT_H_

#include <cstdint>
#include <memory>

#include "audio/processing/voice_effect_state.h"

namespace webrtc {

struct AudioEffectContext {
  // A fresh effect state, every kind 0 and level 1.
  void Init();
  void Release();
  // In place; any count, at any positive rate. Does nothing before Init.
  void Process(int16_t *samples, int count, int sample_rate_hz);

  std::unique_ptr<VoiceEffectState> state;
  int32_t kinds[kVoiceEffectSlots] = {};
  float level = 1.0f;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_AUDIO_EFFECT_CONTEXT_H_
