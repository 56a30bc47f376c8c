// The memory of one voice-effect processor: three effect slots, the spectral transform and
// leveller, and the queue that turns calls of any length into 128-sample hops. Allocated once
// (it is large) and driven by VoiceEffectProcess on the capture or recording thread.
#ifndef AUDIO_PROCESSING_VOICE_EFFECT_STATE_H_
#define AUDIO_PROCESSING_VOICE_EFFECT_STATE_H_

#include <cstdint>

#include "audio/processing/spectral_leveller.h"
#include "audio/processing/spectral_transform.h"
#include "audio/processing/time_domain_effect_slot.h"

namespace webrtc {

constexpr int kVoiceEffectSlots = 3;

struct VoiceEffectState {
  static constexpr int kQueueLength = 1024;

  TimeDomainEffectSlot slots[kVoiceEffectSlots];
  SpectralTransform transform;
  SpectralLeveller leveller;
  int16_t queue[kQueueLength] = {};
  int fill = 0;
  int processed = 0;
  int hops = 0;
};

// Back to a fresh state, rebuilt in place: the state is too large for a temporary.
void ClearVoiceEffectState(VoiceEffectState *state);

// Runs the effects of `kinds` and the pitch factor `level` over `count` samples in place. With no
// effect and factor 1 the samples are left alone; otherwise the output runs 128 samples late
// from the first call on (the spectral path adds its own 896). A rate change restarts only the
// leveller.
void VoiceEffectProcess(VoiceEffectState *state, int16_t *samples, int count, int sample_rate_hz,
                        const int32_t kinds[kVoiceEffectSlots], float level);

} // namespace webrtc

#endif // AUDIO_PROCESSING_VOICE_EFFECT_STATE_H_
