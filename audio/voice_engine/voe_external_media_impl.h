// The external media sub-interface over the channels and the two mixers.
#ifndef AUDIO_VOICE_ENGINE_VOE_EXTERNAL_MEDIA_IMPL_H_
#define AUDIO_VOICE_ENGINE_VOE_EXTERNAL_MEDIA_IMPL_H_

#include "audio/voice_engine/shared_data.h"
#include "audio/voice_engine/voe_external_media.h"
#include "base/voe_ref_count.h"

namespace webrtc {

// Connects outside audio processing to the channels and mixers found in the shared engine state.
// The object adds only a reference count of its own, which Release passes to the shared data.
class VoEExternalMediaImpl : public VoEExternalMedia {
public:
  explicit VoEExternalMediaImpl(voe::SharedData &shared) : shared_(shared) {}
  ~VoEExternalMediaImpl() override = default;

  voe::RefCount &References() { return references_; }

  int Release() override { return shared_.ReleaseInterface(references_); }
  int RegisterExternalMediaProcessing(int channel, int type, VoEMediaProcess &process) override;
  int DeRegisterExternalMediaProcessing(int channel, int type) override;

private:
  // Borrowed: the shared data must outlive this object, since Release and both registration
  // methods reach through it.
  voe::SharedData &shared_;
  voe::RefCount references_;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_EXTERNAL_MEDIA_IMPL_H_
