// One effect slot of the voice-effect processor: runs its kind's sample effect on a hop of
// samples in place and starts that kind's memory afresh whenever the kind changes. Owned by one
// effect state on the capture (or recording) thread; it allocates nothing while running.
#ifndef AUDIO_PROCESSING_TIME_DOMAIN_EFFECT_SLOT_H_
#define AUDIO_PROCESSING_TIME_DOMAIN_EFFECT_SLOT_H_

#include <cstdint>
#include <variant>

#include "audio/processing/time_domain_effects.h"

namespace webrtc {

class TimeDomainEffectSlot {
public:
  // Kinds without a sample effect (0, the spectral kinds, unknown values) only re-quantise.
  void Run(int kind, int16_t *samples, int count, int sample_rate_hz);

private:
  struct HalfWaveRectifier {};
  struct FullWaveRectifier {};
  using State =
      std::variant<std::monostate, ChorusEffect, EchoEffect, EnhancerEffect, ExciterEffect,
                   FlangerEffect, FullWaveRectifier, HalfWaveRectifier, MoorerReverbEffect,
                   NetworkReverbEffect, SweptFilterEffect, TremoloEffect>;

  void Restart(int kind);

  int kind_ = 0;
  State state_;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_TIME_DOMAIN_EFFECT_SLOT_H_
