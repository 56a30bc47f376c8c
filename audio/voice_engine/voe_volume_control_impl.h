// The volume sub-interface over the device module, the mixers and the channels.
#ifndef AUDIO_VOICE_ENGINE_VOE_VOLUME_CONTROL_IMPL_H_
#define AUDIO_VOICE_ENGINE_VOE_VOLUME_CONTROL_IMPL_H_

#include "audio/voice_engine/shared_data.h"
#include "audio/voice_engine/voe_volume_control.h"
#include "base/voe_ref_count.h"

namespace webrtc {

// Keeps no volume, mute or level itself: each getter asks the device module, a mixer or a channel
// afresh, so the answers follow changes made elsewhere. The methods return 0 or -1, with results
// passed through reference parameters. The private checks run before those objects are touched.
class VoEVolumeControlImpl : public VoEVolumeControl {
public:
  explicit VoEVolumeControlImpl(voe::SharedData &shared) : shared_(shared) {}
  ~VoEVolumeControlImpl() override = default;

  // The same count that Release hands to the shared data, so references taken through it are the
  // ones Release works on.
  voe::RefCount &References() { return references_; }

  int Release() override;
  int SetSpeakerVolume(unsigned int volume) override;
  int GetSpeakerVolume(unsigned int &volume) override;
  int SetSpeakerMute(bool enable) override;
  int GetSpeakerMute(bool &enabled) override;
  int SetMicVolume(unsigned int volume) override;
  int GetMicVolume(unsigned int &volume) override;
  int SetInputMute(bool enable) override;
  int GetInputMute(bool &enabled) override;
  int SetMicrophoneMute(bool enable) override;
  int GetMicrophoneMute(bool &enabled) override;
  int GetSpeechInputLevel(unsigned int &level) override;
  int GetSpeechOutputLevel(int channel, unsigned int &level) override;
  int GetSpeechInputLevelFullRange(unsigned int &level) override;
  int GetSpeechOutputLevelFullRange(int channel, unsigned int &level) override;
  int SetChannelOutputVolumeScaling(int channel, float scaling) override;
  int GetChannelOutputVolumeScaling(int channel, float &scaling) override;

private:
  // False, with 8026 recorded, before Init.
  bool CheckInitialized();
  // False, with 8026 recorded, before Init or without a device module.
  bool CheckDevice();
  // Channel -1 selects the output mixer; full_range selects which of the two level readings is
  // returned.
  int OutputLevel(int channel, unsigned int &level, bool full_range);

  // Not owned; it must outlive this object, as every method goes through it.
  voe::SharedData &shared_;
  voe::RefCount references_;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_VOLUME_CONTROL_IMPL_H_
