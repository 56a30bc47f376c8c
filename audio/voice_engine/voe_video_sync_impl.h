// The video synchronisation sub-interface over the channels and the transmit mixer.
#ifndef AUDIO_VOICE_ENGINE_VOE_VIDEO_SYNC_IMPL_H_
#define AUDIO_VOICE_ENGINE_VOE_VIDEO_SYNC_IMPL_H_

#include "audio/voice_engine/shared_data.h"
#include "audio/voice_engine/voe_video_sync.h"
#include "base/voe_ref_count.h"

namespace webrtc {

// Holds no media state of its own: it keeps a reference to the engine's shared data, which must
// outlive it, and a count of the references taken on it. Release passes that count to the shared
// data and returns its answer, so the rule for releasing lives there.
class VoEVideoSyncImpl : public VoEVideoSync {
public:
  explicit VoEVideoSyncImpl(voe::SharedData &shared) : shared_(shared) {}
  ~VoEVideoSyncImpl() override = default;

  voe::RefCount &References() { return references_; }

  int Release() override { return shared_.ReleaseInterface(references_); }
  void SetChannelSyncValue(int channel, int value) override;
  void GetChannelSyncInfo(int channel, RtcpTimingBlock &timing, int &value) override;
  int SetCodingModuleSwitch(bool value) override;

private:
  voe::SharedData &shared_;
  voe::RefCount references_;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_VIDEO_SYNC_IMPL_H_
