// The back-end without hardware: "a.record" delivers a 10 ms block every 10 ms from a WAV source
// file (silence without one or after its end) and "a.playout" pulls a 10 ms block of 32 kHz mono
// every 10 ms and drops it. The lock guards the flags, the source and the record buffer; it is
// released around every call into the device buffer.
#ifndef AUDIO_DEVICE_AUDIO_DEVICE_DUMMY_H_
#define AUDIO_DEVICE_AUDIO_DEVICE_DUMMY_H_

#include <memory>

#include "audio/device/audio_device_generic.h"
#include "audio/device/wav_reader.h"
#include "base/critical_section_wrapper.h"
#include "base/event_wrapper.h"
#include "base/thread_wrapper.h"

namespace webrtc {

class AudioDeviceDummy : public AudioDeviceGeneric {
public:
  static constexpr uint32_t kRecordBufferBytes = 1280;
  static constexpr uint32_t kPlayoutSampleRate = 32000;
  static constexpr uint32_t kPlayoutSamplesPerBlock = 320;

  // The module's id names it in traces, which this build does not write.
  explicit AudioDeviceDummy(int32_t id);
  ~AudioDeviceDummy() override;

  int32_t ActiveAudioLayer(int *layer) const override;
  int32_t Init() override;
  int32_t Terminate() override;
  bool Initialized() const override;

  int16_t PlayoutDevices() override { return 1; }
  int16_t RecordingDevices() override { return 1; }
  int32_t PlayoutDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                            char guid[kAdmMaxGuidSize]) override;
  int32_t RecordingDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                              char guid[kAdmMaxGuidSize]) override;
  int32_t SetPlayoutDeviceKind(int) override { return -1; }
  int32_t SetPlayoutDevice(uint16_t index) override;
  int32_t SetRecordingDeviceKind(int) override { return -1; }
  int32_t SetRecordingDevice(uint16_t index) override;

  int32_t PlayoutIsAvailable(bool *available) override;
  int32_t InitPlayout() override;
  bool PlayoutIsInitialized() const override;
  int32_t RecordingIsAvailable(bool *available) override;
  int32_t InitRecording() override;
  bool RecordingIsInitialized() const override;

  int32_t StartPlayout() override;
  int32_t StopPlayout() override;
  bool Playing() const override;
  int32_t StartRecording() override;
  int32_t StopRecording() override;
  bool Recording() const override;

  int32_t SetAGC(bool) override { return -1; }
  bool AGC() const override { return false; }
  int32_t SetWaveOutVolume(uint16_t, uint16_t) override { return -1; }
  int32_t WaveOutVolume(uint16_t *, uint16_t *) const override { return -1; }

  int32_t InitSpeaker() override;
  bool SpeakerIsInitialized() const override;
  int32_t InitMicrophone() override;
  bool MicrophoneIsInitialized() const override;

  int32_t SpeakerVolumeIsAvailable(bool *available) override { return Unavailable(available); }
  int32_t SetSpeakerVolume(uint32_t) override { return -1; }
  int32_t SpeakerVolume(uint32_t *) const override { return -1; }
  int32_t MaxSpeakerVolume(uint32_t *) const override { return -1; }
  int32_t MinSpeakerVolume(uint32_t *) const override { return -1; }
  int32_t SpeakerVolumeStepSize(uint16_t *) const override { return -1; }
  int32_t MicrophoneVolumeIsAvailable(bool *available) override { return Unavailable(available); }
  int32_t SetMicrophoneVolume(uint32_t) override { return -1; }
  int32_t MicrophoneVolume(uint32_t *) const override { return -1; }
  int32_t MaxMicrophoneVolume(uint32_t *) const override { return -1; }
  int32_t MinMicrophoneVolume(uint32_t *) const override { return -1; }
  int32_t MicrophoneVolumeStepSize(uint16_t *) const override { return -1; }

  // A source whose 10 ms block does not fit the record buffer is refused; a refused or
  // unreadable file leaves the current source and format as they were.
  int32_t SetMicrophoneSourceFile(const char *path) override;

  int32_t SpeakerMuteIsAvailable(bool *available) override { return Unavailable(available); }
  int32_t SetSpeakerMute(bool) override { return -1; }
  int32_t SpeakerMute(bool *) const override { return -1; }
  int32_t MicrophoneMuteIsAvailable(bool *available) override { return Unavailable(available); }
  int32_t SetMicrophoneMute(bool) override { return -1; }
  int32_t MicrophoneMute(bool *) const override { return -1; }
  int32_t MicrophoneBoostIsAvailable(bool *available) override { return Unavailable(available); }
  int32_t SetMicrophoneBoost(bool) override { return -1; }
  int32_t MicrophoneBoost(bool *) const override { return -1; }

  int32_t StereoPlayoutIsAvailable(bool *available) override { return Unavailable(available); }
  int32_t SetStereoPlayout(bool enable) override { return enable ? -1 : 0; }
  int32_t StereoPlayout(bool *enabled) const override { return Unavailable(enabled); }
  int32_t StereoRecordingIsAvailable(bool *available) override { return Unavailable(available); }
  int32_t SetStereoRecording(bool enable) override { return enable ? -1 : 0; }
  int32_t StereoRecording(bool *enabled) const override { return Unavailable(enabled); }

  int32_t SetPlayoutBuffer(int, uint16_t) override { return 0; }
  int32_t PlayoutBuffer(int *type, uint16_t *size_ms) const override;
  int32_t PlayoutDelay(uint16_t *delay_ms) const override { return Zero(delay_ms); }
  int32_t RecordingDelay(uint16_t *delay_ms) const override { return Zero(delay_ms); }
  int32_t CPULoad(uint16_t *load) const override { return Zero(load); }

  void AttachAudioBuffer(AudioDeviceBuffer *buffer) override;

private:
  static int32_t Unavailable(bool *flag) {
    *flag = false;
    return 0;
  }
  static int32_t Zero(uint16_t *value) {
    *value = 0;
    return 0;
  }
  static bool RecordThreadFunc(void *self);
  static bool PlayThreadFunc(void *self);
  void RecordCycle();
  void PlayCycle();
  // Waits for a timer tick; false on time-out or error (the timer is then restarted).
  static bool WaitForTick(EventWrapper &timer);
  void StopThread(std::unique_ptr<ThreadWrapper> &thread, EventWrapper &timer);

  AudioDeviceBuffer *buffer_ = nullptr;
  const std::unique_ptr<CriticalSectionWrapper> lock_;
  const std::unique_ptr<EventWrapper> record_timer_;
  const std::unique_ptr<EventWrapper> playout_timer_;
  std::unique_ptr<ThreadWrapper> record_thread_;
  std::unique_ptr<ThreadWrapper> playout_thread_;
  bool initialized_ = false;
  bool recording_ = false;
  bool playing_ = false;
  bool recording_initialized_ = false;
  bool playout_initialized_ = false;
  bool speaker_initialized_ = false;
  bool microphone_initialized_ = false;
  uint32_t playout_samples_per_block_ = 0;
  uint8_t record_buffer_[kRecordBufferBytes] = {};
  uint32_t record_samples_per_block_ = 0;
  std::unique_ptr<WavReader> source_;
};

} // namespace webrtc

#endif // AUDIO_DEVICE_AUDIO_DEVICE_DUMMY_H_
