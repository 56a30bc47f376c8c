// The codec sub-interface: the codec table and the send codec. Called from the call engine's
// threads.
#ifndef AUDIO_VOICE_ENGINE_VOE_CODEC_H_
#define AUDIO_VOICE_ENGINE_VOE_CODEC_H_

#include "audio/voice_engine/voice_engine.h"

namespace webrtc {

class VoECodec {
public:
  static VoECodec *GetInterface(VoiceEngine *engine);

  virtual int Release() = 0;
  virtual int NumOfCodecs() = 0;
  // 0 with row `index` of the table; -1 outside it.
  virtual int GetCodec(int index, VoiceCodec &codec) = 0;
  // `mbm` goes with the codec to the encoder.
  virtual int SetSendCodec(const VoiceCodec &codec, bool mbm) = 0;

protected:
  virtual ~VoECodec() = default;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_CODEC_H_
