// The interface of one platform audio back-end, driven by the audio device module. Each
// back-end locks itself and calls the device buffer from its own recording and playout threads.
#ifndef AUDIO_DEVICE_AUDIO_DEVICE_GENERIC_H_
#define AUDIO_DEVICE_AUDIO_DEVICE_GENERIC_H_

#include <cstdint>

namespace webrtc {

class AudioDeviceBuffer;
class AudioDeviceObserver;

constexpr int kAdmMaxDeviceNameSize = 128;
constexpr int kAdmMaxGuidSize = 128;

class AudioDeviceGeneric {
public:
  virtual int32_t ActiveAudioLayer(int *layer) const = 0;
  virtual int32_t Init() = 0;
  virtual int32_t Terminate() = 0;
  virtual bool Initialized() const = 0;

  virtual int16_t PlayoutDevices() = 0;
  virtual int16_t RecordingDevices() = 0;
  virtual int32_t PlayoutDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                                    char guid[kAdmMaxGuidSize]) = 0;
  virtual int32_t RecordingDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                                      char guid[kAdmMaxGuidSize]) = 0;

  virtual int32_t SetPlayoutDeviceKind(int kind) = 0;
  virtual int32_t SetPlayoutDevice(uint16_t index) = 0;
  virtual int32_t SetRecordingDeviceKind(int kind) = 0;
  virtual int32_t SetRecordingDevice(uint16_t index) = 0;
  virtual int32_t QueryDeviceReserved() { return -1; }

  virtual int32_t PlayoutIsAvailable(bool *available) = 0;
  virtual int32_t InitPlayout() = 0;
  virtual bool PlayoutIsInitialized() const = 0;
  virtual int32_t RecordingIsAvailable(bool *available) = 0;
  virtual int32_t InitRecording() = 0;
  virtual bool RecordingIsInitialized() const = 0;

  virtual int32_t StartPlayout() = 0;
  virtual int32_t StopPlayout() = 0;
  virtual bool Playing() const = 0;
  virtual int32_t StartRecording() = 0;
  virtual int32_t StopRecording() = 0;
  virtual bool Recording() const = 0;

  virtual int32_t SetAGC(bool enable) = 0;
  virtual bool AGC() const = 0;
  virtual int32_t SetWaveOutVolume(uint16_t left, uint16_t right) = 0;
  virtual int32_t WaveOutVolume(uint16_t *left, uint16_t *right) const = 0;

  virtual int32_t InitSpeaker() = 0;
  virtual bool SpeakerIsInitialized() const = 0;
  virtual int32_t InitMicrophone() = 0;
  virtual bool MicrophoneIsInitialized() const = 0;

  virtual int32_t SpeakerVolumeIsAvailable(bool *available) = 0;
  virtual int32_t SetSpeakerVolume(uint32_t volume) = 0;
  virtual int32_t SpeakerVolume(uint32_t *volume) const = 0;
  virtual int32_t MaxSpeakerVolume(uint32_t *volume) const = 0;
  virtual int32_t MinSpeakerVolume(uint32_t *volume) const = 0;
  virtual int32_t SpeakerVolumeStepSize(uint16_t *step) const = 0;

  virtual int32_t MicrophoneVolumeIsAvailable(bool *available) = 0;
  virtual int32_t SetMicrophoneVolume(uint32_t volume) = 0;
  virtual int32_t MicrophoneVolume(uint32_t *volume) const = 0;
  virtual int32_t MaxMicrophoneVolume(uint32_t *volume) const = 0;
  virtual int32_t MinMicrophoneVolume(uint32_t *volume) const = 0;
  virtual int32_t MicrophoneVolumeStepSize(uint16_t *step) const = 0;

  // Only the back-end without hardware reads its microphone from a file.
  virtual int32_t SetMicrophoneSourceFile(const char * /*path*/) { return -1; }

  virtual int32_t SpeakerMuteIsAvailable(bool *available) = 0;
  virtual int32_t SetSpeakerMute(bool enable) = 0;
  virtual int32_t SpeakerMute(bool *enabled) const = 0;
  virtual int32_t MicrophoneMuteIsAvailable(bool *available) = 0;
  virtual int32_t SetMicrophoneMute(bool enable) = 0;
  virtual int32_t MicrophoneMute(bool *enabled) const = 0;
  virtual int32_t MicrophoneBoostIsAvailable(bool *available) = 0;
  virtual int32_t SetMicrophoneBoost(bool enable) = 0;
  virtual int32_t MicrophoneBoost(bool *enabled) const = 0;

  virtual int32_t StereoPlayoutIsAvailable(bool *available) = 0;
  virtual int32_t SetStereoPlayout(bool enable) = 0;
  virtual int32_t StereoPlayout(bool *enabled) const = 0;
  virtual int32_t StereoRecordingIsAvailable(bool *available) = 0;
  virtual int32_t SetStereoRecording(bool enable) = 0;
  virtual int32_t StereoRecording(bool *enabled) const = 0;

  virtual int32_t SetPlayoutBuffer(int type, uint16_t size_ms) = 0;
  virtual int32_t PlayoutBuffer(int *type, uint16_t *size_ms) const = 0;
  virtual int32_t PlayoutDelay(uint16_t *delay_ms) const = 0;
  virtual int32_t RecordingDelay(uint16_t *delay_ms) const = 0;
  virtual int32_t CPULoad(uint16_t *load) const = 0;

  virtual int32_t SetRecordingSampleRate(uint32_t /*rate*/) { return -1; }
  virtual int32_t SetPlayoutSampleRate(uint32_t /*rate*/) { return -1; }
  virtual int32_t DeviceControlReservedB() { return -1; }
  virtual int32_t DeviceControlReservedC() { return -1; }
  virtual int32_t DeviceControlReservedD() { return 0; }
  virtual int32_t DeviceControlReservedA() { return -1; }
  virtual int32_t DeviceControlReservedE() { return -1; }

  virtual int32_t EnableBuiltInAEC(bool /*enable*/) { return -1; }
  virtual bool BuiltInAECIsEnabled() const { return false; }

  virtual void AttachAudioBuffer(AudioDeviceBuffer *buffer) = 0;
  virtual void RegisterEventObserver(AudioDeviceObserver * /*observer*/) {}

  virtual ~AudioDeviceGeneric() = default;
};

} // namespace webrtc

#endif // AUDIO_DEVICE_AUDIO_DEVICE_GENERIC_H_
