// The DTMF sub-interface over the channels' RTP modules and the output mixer's tone generator.
#ifndef AUDIO_VOICE_ENGINE_VOE_DTMF_IMPL_H_
#define AUDIO_VOICE_ENGINE_VOE_DTMF_IMPL_H_

#include "audio/voice_engine/shared_data.h"
#include "audio/voice_engine/voe_dtmf.h"
#include "base/voe_ref_count.h"

namespace webrtc {

class VoEDtmfImpl : public VoEDtmf {
public:
  explicit VoEDtmfImpl(voe::SharedData &shared) : shared_(shared) {}
  ~VoEDtmfImpl() override = default;

  voe::RefCount &References() { return references_; }

  int Release() override { return shared_.ReleaseInterface(references_); }
  int SendTelephoneEvent(int channel, int event, int length_ms, int attenuation_db) override;
  int PlayDtmfTone(int event, int length_ms, int attenuation_db) override;

private:
  voe::SharedData &shared_;
  voe::RefCount references_;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_DTMF_IMPL_H_
