// What the call engine uses of the voice engine itself: the engine object that its sub-interfaces
// come from (reached through voip::VoEWrap) and the codec description. Created and deleted on
// "voip.w"; it runs its own media threads.
#ifndef AUDIO_VOICE_ENGINE_VOICE_ENGINE_H_
#define AUDIO_VOICE_ENGINE_VOICE_ENGINE_H_

#include <cstdint>

namespace talk_base {
class Thread;
}

namespace webrtc {

namespace voe {
class MediaModuleFactory;
}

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
  // The engine on the modules set by SetDefaultMediaModules, or null. The engine has no
  // processing, coding or RTP modules of its own: without them set, Create always fails.
  static VoiceEngine *Create(talk_base::Thread *network, talk_base::Thread *worker);
  // False, keeping the engine, while a sub-interface is still taken (unless forced); otherwise
  // deletes it and clears `engine`.
  static bool Delete(VoiceEngine *&engine, bool force);
  // The one way to give the engine its processing, coding and RTP modules: every later Create
  // runs on `modules` (null: none). Not owned; it must outlive every engine made on it.
  static void SetDefaultMediaModules(voe::MediaModuleFactory *modules);

  virtual ~VoiceEngine() = default;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOICE_ENGINE_H_
