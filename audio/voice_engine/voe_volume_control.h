// The volume sub-interface: device volumes on a 0..255 scale, device and signal mutes, speech
// levels and each channel's playout scaling. Called from the call engine's threads.
#ifndef AUDIO_VOICE_ENGINE_VOE_VOLUME_CONTROL_H_
#define AUDIO_VOICE_ENGINE_VOE_VOLUME_CONTROL_H_

#include "audio/voice_engine/voice_engine.h"

namespace webrtc {

class VoEVolumeControl {
public:
  static VoEVolumeControl *GetInterface(VoiceEngine *engine);

  virtual int Release() = 0;
  virtual int SetSpeakerVolume(unsigned int volume) = 0;
  virtual int GetSpeakerVolume(unsigned int &volume) = 0;
  virtual int SetSpeakerMute(bool enable) = 0;
  virtual int GetSpeakerMute(bool &enabled) = 0;
  virtual int SetMicVolume(unsigned int volume) = 0;
  virtual int GetMicVolume(unsigned int &volume) = 0;
  // Silences the captured signal inside the engine; the device is not touched.
  virtual int SetInputMute(bool enable) = 0;
  virtual int GetInputMute(bool &enabled) = 0;
  virtual int SetMicrophoneMute(bool enable) = 0;
  virtual int GetMicrophoneMute(bool &enabled) = 0;
  virtual int GetSpeechInputLevel(unsigned int &level) = 0;
  // Channel -1 is the mixed playout.
  virtual int GetSpeechOutputLevel(int channel, unsigned int &level) = 0;
  virtual int GetSpeechInputLevelFullRange(unsigned int &level) = 0;
  virtual int GetSpeechOutputLevelFullRange(int channel, unsigned int &level) = 0;
  virtual int SetChannelOutputVolumeScaling(int channel, float scaling) = 0;
  virtual int GetChannelOutputVolumeScaling(int channel, float &scaling) = 0;

protected:
  virtual ~VoEVolumeControl() = default;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_VOLUME_CONTROL_H_
