// The one object through which the voice engine reaches the sound devices. Created and deleted
// on the engine's worker thread; its operations come from the engine threads.
#ifndef AUDIO_DEVICE_AUDIO_DEVICE_MODULE_H_
#define AUDIO_DEVICE_AUDIO_DEVICE_MODULE_H_

#include <cstdint>

#include "audio/device/audio_device_generic.h"
#include "audio/device/audio_device_observer.h"
#include "audio/device/audio_transport.h"

namespace webrtc {

class AudioDeviceModule {
public:
  enum AudioLayer {
    kPlatformDefaultAudio = 0,
    kWindowsWaveAudio = 1,
    kWindowsCoreAudio = 2,
    kDummyAudio = 6,
  };
  enum WindowsDeviceType { kDefaultCommunicationDevice = -1, kDefaultDevice = -2 };
  enum BufferType { kFixedBufferSize = 0, kAdaptiveBufferSize = 1 };
  enum ChannelType { kChannelLeft = 0, kChannelRight = 1, kChannelBoth = 2 };

  static void Destroy(AudioDeviceModule *module);

  virtual int32_t RegisterEventObserver(AudioDeviceObserver *observer) = 0;
  virtual int32_t RegisterAudioCallback(AudioTransport *transport) = 0;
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
  virtual int32_t QueryDeviceReserved() = 0;
  virtual int32_t SetPlayoutDeviceKind(int kind) = 0;
  virtual int32_t SetPlayoutDevice(uint16_t index) = 0;
  virtual int32_t SetRecordingDeviceKind(int kind) = 0;
  virtual int32_t SetRecordingDevice(uint16_t index) = 0;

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
  virtual int32_t SetMicrophoneSourceFile(const char *path) = 0;

  virtual int32_t SpeakerMuteIsAvailable(bool *available) = 0;
  virtual int32_t SetSpeakerMute(bool enable) = 0;
  virtual int32_t SpeakerMute(bool *enabled) const = 0;
  virtual int32_t MicrophoneMuteIsAvailable(bool *available) = 0;
  virtual int32_t SetMicrophoneMute(bool enable) = 0;
  virtual int32_t MicrophoneMute(bool *enabled) const = 0;
  virtual int32_t MicrophoneBoostIsAvailable(bool *available) = 0;
  virtual int32_t SetMicrophoneBoost(bool enable) = 0;
  virtual int32_t MicrophoneBoost(bool *enabled) const = 0;

  virtual int32_t StereoPlayoutIsAvailable(bool *available) const = 0;
  virtual int32_t SetStereoPlayout(bool enable) = 0;
  virtual int32_t StereoPlayout(bool *enabled) const = 0;
  virtual int32_t StereoRecordingIsAvailable(bool *available) const = 0;
  virtual int32_t SetStereoRecording(bool enable) = 0;
  virtual int32_t StereoRecording(bool *enabled) const = 0;
  virtual int32_t SetRecordingChannel(int channel) = 0;
  virtual int32_t RecordingChannel(int *channel) const = 0;

  virtual int32_t SetPlayoutBuffer(int type, uint16_t size_ms) = 0;
  virtual int32_t PlayoutBuffer(int *type, uint16_t *size_ms) const = 0;
  virtual int32_t PlayoutDelay(uint16_t *delay_ms) const = 0;
  virtual int32_t RecordingDelay(uint16_t *delay_ms) const = 0;
  virtual int32_t CPULoad(uint16_t *load) const = 0;

  virtual int32_t StartRawOutputFileRecording(const char *path) = 0;
  virtual int32_t StopRawOutputFileRecording() = 0;
  virtual int32_t StartRawInputFileRecording(const char *path) = 0;
  virtual int32_t StopRawInputFileRecording() = 0;

  virtual int32_t SetRecordingSampleRate(uint32_t rate) = 0;
  virtual int32_t RecordingSampleRate(uint32_t *rate) const = 0;
  virtual int32_t SetPlayoutSampleRate(uint32_t rate) = 0;
  virtual int32_t PlayoutSampleRate(uint32_t *rate) const = 0;
  virtual int32_t DeviceControlReservedA() = 0;
  virtual int32_t DeviceControlReservedB() = 0;
  virtual int32_t DeviceControlReservedC() = 0;
  virtual int32_t DeviceControlReservedD() = 0;

  virtual int32_t EnableBuiltInAEC(bool enable) = 0;
  virtual bool BuiltInAECIsEnabled() const = 0;

  virtual ~AudioDeviceModule() = default;
};

} // namespace webrtc

#endif // AUDIO_DEVICE_AUDIO_DEVICE_MODULE_H_
