#include "audio/processing/time_domain_effect_slot.h"

#include <cmath>
#include <type_traits>

#include "audio/processing/voice_effect_kind.h"

namespace webrtc {

void TimeDomainEffectSlot::Restart(int kind) {
  kind_ = kind;
  switch (kind) {
  case kEffectChorus:
    state_.emplace<ChorusEffect>();
    break;
  case kEffectEcho:
    state_.emplace<EchoEffect>(50);
    break;
  case kEffectSlapback:
    state_.emplace<EchoEffect>(25);
    break;
  case kEffectEnhancer:
    state_.emplace<EnhancerEffect>();
    break;
  case kEffectExciter:
    state_.emplace<ExciterEffect>();
    break;
  case kEffectFlanger:
    state_.emplace<FlangerEffect>();
    break;
  case kEffectFullWaveRectifier:
    state_.emplace<FullWaveRectifier>();
    break;
  case kEffectHalfWaveRectifier:
    state_.emplace<HalfWaveRectifier>();
    break;
  case kEffectMoorerReverb:
    state_.emplace<MoorerReverbEffect>();
    break;
  case kEffectNetworkReverb:
    state_.emplace<NetworkReverbEffect>();
    break;
  case kEffectPhaser:
    state_.emplace<SweptFilterEffect>(false);
    break;
  case kEffectWahWah:
    state_.emplace<SweptFilterEffect>(true);
    break;
  case kEffectTremolo:
    state_.emplace<TremoloEffect>();
    break;
  default:
    state_.emplace<std::monostate>();
    break;
  }
}

namespace {

int16_t Requantise(float y) {
  const float scaled = y * 32768.0f;
  if (scaled > 32767)
    return 32767;
  if (scaled < -32768)
    return -32768;
  return static_cast<int16_t>(scaled);
}

} // namespace

void TimeDomainEffectSlot::Run(int kind, int16_t *samples, int count, int sample_rate_hz) {
  if (kind != kind_)
    Restart(kind);
  std::visit(
      [=](auto &effect) {
        using Effect = std::decay_t<decltype(effect)>;
        for (int i = 0; i < count; ++i) {
          const float v = samples[i] / 32768.0f;
          float y;
          if constexpr (std::is_same_v<Effect, std::monostate>)
            y = v;
          else if constexpr (std::is_same_v<Effect, FullWaveRectifier>)
            y = std::fabs(v);
          else if constexpr (std::is_same_v<Effect, HalfWaveRectifier>)
            y = v > 0 ? v : 0;
          else
            y = effect.Run(v, sample_rate_hz);
          samples[i] = Requantise(y);
        }
      },
      state_);
}

} // namespace webrtc
