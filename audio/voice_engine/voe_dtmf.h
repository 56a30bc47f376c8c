// The DTMF sub-interface: telephone events sent on a channel and tones played locally. Called
// from the call engine's threads.
#ifndef AUDIO_VOICE_ENGINE_VOE_DTMF_H_
#define AUDIO_VOICE_ENGINE_VOE_DTMF_H_

#include "audio/voice_engine/voice_engine.h"

namespace webrtc {

class VoEDtmf {
public:
  static VoEDtmf *GetInterface(VoiceEngine *engine);

  virtual int Release() = 0;
  // Event 0-255, 100-60000 ms, 0-36 dB, on a sending channel.
  virtual int SendTelephoneEvent(int channel, int event, int length_ms, int attenuation_db) = 0;
  // Tone 0-15 into the local playout, while it plays.
  virtual int PlayDtmfTone(int event, int length_ms, int attenuation_db) = 0;

protected:
  virtual ~VoEDtmf() = default;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_DTMF_H_
