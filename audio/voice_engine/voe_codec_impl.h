// The codec sub-interface over the transmit mixer's coding module.
#ifndef AUDIO_VOICE_ENGINE_VOE_CODEC_IMPL_H_
#define AUDIO_VOICE_ENGINE_VOE_CODEC_IMPL_H_

#include "audio/voice_engine/shared_data.h"
#include "audio/voice_engine/voe_codec.h"
#include "base/voe_ref_count.h"

namespace webrtc {

// Forwards codec calls to the shared engine data, which it holds by reference and which must
// therefore outlive it. The reference count is its own, and Release() hands that count to the
// shared data instead of changing it here.
class VoECodecImpl : public VoECodec {
public:
  explicit VoECodecImpl(voe::SharedData &shared) : shared_(shared) {}
  ~VoECodecImpl() override = default;

  voe::RefCount &References() { return references_; }

  int Release() override;
  int NumOfCodecs() override;
  int GetCodec(int index, VoiceCodec &codec) override;
  int SetSendCodec(const VoiceCodec &codec, bool mbm) override;

private:
  voe::SharedData &shared_;
  voe::RefCount references_;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_CODEC_IMPL_H_
