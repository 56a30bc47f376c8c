// The external media sub-interface: outside processing of the engine's 10 ms blocks in place.
// Called from the call engine's threads; the blocks come on the audio threads.
#ifndef AUDIO_VOICE_ENGINE_VOE_EXTERNAL_MEDIA_H_
#define AUDIO_VOICE_ENGINE_VOE_EXTERNAL_MEDIA_H_

#include "audio/voice_engine/voe_media_process.h"
#include "audio/voice_engine/voice_engine.h"

namespace webrtc {

class VoEExternalMedia {
public:
  static VoEExternalMedia *GetInterface(VoiceEngine *engine);

  virtual int Release() = 0;
  // `channel` counts for the playback of one channel (type 0) only.
  virtual int RegisterExternalMediaProcessing(int channel, int type, VoEMediaProcess &process) = 0;
  virtual int DeRegisterExternalMediaProcessing(int channel, int type) = 0;

protected:
  virtual ~VoEExternalMedia() = default;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_EXTERNAL_MEDIA_H_
