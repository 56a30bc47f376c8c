// What the call engine uses of the voice engine itself: the engine object that its sub-interfaces
// come from (reached through voip::VoEWrap) and the codec description. Created and deleted on
// "voip.w"; it runs its own media threads.
#ifndef AUDIO_VOICE_ENGINE_VOICE_ENGINE_H_
#define AUDIO_VOICE_ENGINE_VOICE_ENGINE_H_

#include <cstdint>

namespace webrtc {

struct VoiceCodec {
  int pltype = 0;
  char plname[32] = {};
  int plfreq = 0;
  int pacsize = 0;
  int channels = 0;
  int rate = 0;
};

class VoiceEngine {
public:
  virtual ~VoiceEngine() = default;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOICE_ENGINE_H_
