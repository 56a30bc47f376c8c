// The call engine's receiver of the voice engine's device events. Called from the audio device
// module's threads; device kind 1 is recording, 2 playout.
#ifndef AUDIO_VOICE_ENGINE_VOICE_ENGINE_OBSERVER_H_
#define AUDIO_VOICE_ENGINE_VOICE_ENGINE_OBSERVER_H_

namespace webrtc {

class VoiceEngineObserver {
public:
  virtual void OnVolumeChanged(int device_kind, float level) = 0;
  virtual void OnMuteChanged(int device_kind, bool muted) = 0;
  virtual void OnStatisticsEvent(int value) = 0;
  virtual void OnDeviceStatus(int code) = 0;
  virtual void OnDevicePath(int code) = 0;

protected:
  virtual ~VoiceEngineObserver() = default;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOICE_ENGINE_OBSERVER_H_
