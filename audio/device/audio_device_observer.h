// Receiver of the audio device's volume, mute and status events. Called from the device
// module's threads.
#ifndef AUDIO_DEVICE_AUDIO_DEVICE_OBSERVER_H_
#define AUDIO_DEVICE_AUDIO_DEVICE_OBSERVER_H_

namespace webrtc {

class AudioDeviceObserver {
public:
  // Device kind 0 is the microphone, 1 the speaker; the volume runs 0..1.
  virtual void OnVolumeChanged(int device_kind, float volume) = 0;
  virtual void OnMuteChanged(int device_kind, bool muted) = 0;
  virtual void OnStatisticsEvent(int value) = 0;
  virtual void OnDeviceStatus(int code) = 0;
  virtual void OnDevicePath(int code) = 0;

protected:
  virtual ~AudioDeviceObserver() = default;
};

} // namespace webrtc

#endif // AUDIO_DEVICE_AUDIO_DEVICE_OBSERVER_H_
