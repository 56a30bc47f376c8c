// The kinds of voice effect an effect slot can hold. Kinds 1 to 13 work on samples, 14 to 16 on
// the spectrum; any other value runs as kNone.
#ifndef AUDIO_PROCESSING_VOICE_EFFECT_KIND_H_
#define AUDIO_PROCESSING_VOICE_EFFECT_KIND_H_

namespace webrtc {

enum VoiceEffectKind {
  kEffectNone = 0,
  kEffectChorus = 1,
  kEffectEcho = 2,
  kEffectEnhancer = 3,
  kEffectExciter = 4,
  kEffectFlanger = 5,
  kEffectFullWaveRectifier = 6,
  kEffectHalfWaveRectifier = 7,
  kEffectMoorerReverb = 8,
  kEffectNetworkReverb = 9,
  kEffectPhaser = 10,
  kEffectSlapback = 11,
  kEffectTremolo = 12,
  kEffectWahWah = 13,
  kEffectOldPhone = 14,
  kEffectDeEsser = 15,
  kEffectTrollVoice = 16,
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_VOICE_EFFECT_KIND_H_
