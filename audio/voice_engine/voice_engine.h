// What the call engine uses of the voice engine itself: the engine object that its sub-interfaces
// come from (reached through voip::VoEWrap) and the codec description. Created and deleted on
// "voip.w"; it runs its own media threads.
#ifndef AUDIO_VOICE_ENGINE_VOICE_ENGINE_H_
#define AUDIO_VOICE_ENGINE_VOICE_ENGINE_H_

#include <cstdint>

#include "audio/coding/codec_description.h"

namespace talk_base {
class Thread;
}

namespace webrtc {

namespace voe {
class MediaModuleFactory;
}

// The engine's codec settings are the coding module's codec description itself.
using VoiceCodec = CodecDescription;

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
