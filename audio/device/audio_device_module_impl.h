// The audio device module: forwards to one platform back-end, owns the device buffer between
// the back-end and the voice engine, and polls the microphone and speaker volume and mute once a
// second on the message thread, reporting changes to the observer. Created and deleted on the
// engine's worker thread.
#ifndef AUDIO_DEVICE_AUDIO_DEVICE_MODULE_IMPL_H_
#define AUDIO_DEVICE_AUDIO_DEVICE_MODULE_IMPL_H_

#include <atomic>
#include <memory>

#include "audio/device/audio_device_buffer.h"
#include "audio/device/audio_device_module.h"
#include "base/critical_section_wrapper.h"
#include "base/message_handler.h"
#include "base/thread.h"

namespace webrtc {

// The module is its own message handler: a queued volume check is a delayed message that points
// back at this object. Such a message must be off the message thread before the object goes, and
// any new message id has to be handled in OnMessage beside the check.
class AudioDeviceModuleImpl : public AudioDeviceModule, public talk_base::MessageHandler {
public:
  // Delay between two volume checks, and so about the longest time a change made outside the
  // program stays unreported. Public because the tests put a check they took off the queue back
  // with the same delay.
  static constexpr int kVolumeCheckIntervalMs = 1000;

  // Null for a layer without a back-end in this build.
  static AudioDeviceModule *Create(int32_t id, talk_base::Thread *message_thread, int layer);
  // For a back-end chosen by the caller (tests, other platforms).
  static AudioDeviceModule *Create(int32_t id, talk_base::Thread *message_thread,
                                   std::unique_ptr<AudioDeviceGeneric> back_end);
  // Takes the queued check off the message thread even when Terminate was not called first;
  // otherwise the thread would later call into a deleted handler.
  ~AudioDeviceModuleImpl() override;

  // The observer is kept as a plain pointer and not owned, so it has to outlive its registration.
  int32_t RegisterEventObserver(AudioDeviceObserver *observer) override;
  int32_t RegisterAudioCallback(AudioTransport *transport) override;
  // Answers before Init too, unlike the calls that need a running back-end.
  int32_t ActiveAudioLayer(int *layer) const override;
  // A second call while initialised returns 0.
  int32_t Init() override;
  // Returns 0 when Init was never called. Afterwards the device calls give -1 again, as before
  // Init, and no volume check stays queued.
  int32_t Terminate() override;
  bool Initialized() const override;

  // Returns -1 until Init has succeeded, so a negative count means "not ready" and not "no
  // devices".
  int16_t PlayoutDevices() override;
  int16_t RecordingDevices() override;
  int32_t PlayoutDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                            char guid[kAdmMaxGuidSize]) override;
  int32_t RecordingDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                              char guid[kAdmMaxGuidSize]) override;
  int32_t QueryDeviceReserved() override;
  int32_t SetPlayoutDeviceKind(int kind) override;
  int32_t SetPlayoutDevice(uint16_t index) override;
  int32_t SetRecordingDeviceKind(int kind) override;
  int32_t SetRecordingDevice(uint16_t index) override;

  int32_t PlayoutIsAvailable(bool *available) override;
  int32_t InitPlayout() override;
  bool PlayoutIsInitialized() const override;
  int32_t RecordingIsAvailable(bool *available) override;
  // Besides opening the stream this runs one volume check at once, so the observer hears the
  // microphone's level without waiting a second, and then keeps the polling going.
  int32_t InitRecording() override;
  bool RecordingIsInitialized() const override;
  int32_t StartPlayout() override;
  int32_t StopPlayout() override;
  bool Playing() const override;
  int32_t StartRecording() override;
  int32_t StopRecording() override;
  bool Recording() const override;

  int32_t SetAGC(bool enable) override;
  bool AGC() const override;
  int32_t SetWaveOutVolume(uint16_t left, uint16_t right) override;
  int32_t WaveOutVolume(uint16_t *left, uint16_t *right) const override;
  int32_t InitSpeaker() override;
  bool SpeakerIsInitialized() const override;
  int32_t InitMicrophone() override;
  bool MicrophoneIsInitialized() const override;

  int32_t SpeakerVolumeIsAvailable(bool *available) override;
  int32_t SetSpeakerVolume(uint32_t volume) override;
  int32_t SpeakerVolume(uint32_t *volume) const override;
  int32_t MaxSpeakerVolume(uint32_t *volume) const override;
  int32_t MinSpeakerVolume(uint32_t *volume) const override;
  int32_t SpeakerVolumeStepSize(uint16_t *step) const override;
  int32_t MicrophoneVolumeIsAvailable(bool *available) override;
  int32_t SetMicrophoneVolume(uint32_t volume) override;
  int32_t MicrophoneVolume(uint32_t *volume) const override;
  int32_t MaxMicrophoneVolume(uint32_t *volume) const override;
  int32_t MinMicrophoneVolume(uint32_t *volume) const override;
  int32_t MicrophoneVolumeStepSize(uint16_t *step) const override;
  int32_t SetMicrophoneSourceFile(const char *path) override;

  int32_t SpeakerMuteIsAvailable(bool *available) override;
  int32_t SetSpeakerMute(bool enable) override;
  int32_t SpeakerMute(bool *enabled) const override;
  int32_t MicrophoneMuteIsAvailable(bool *available) override;
  int32_t SetMicrophoneMute(bool enable) override;
  int32_t MicrophoneMute(bool *enabled) const override;
  int32_t MicrophoneBoostIsAvailable(bool *available) override;
  int32_t SetMicrophoneBoost(bool enable) override;
  int32_t MicrophoneBoost(bool *enabled) const override;

  int32_t StereoPlayoutIsAvailable(bool *available) const override;
  int32_t SetStereoPlayout(bool enable) override;
  int32_t StereoPlayout(bool *enabled) const override;
  int32_t StereoRecordingIsAvailable(bool *available) const override;
  // Refused with -1 once recording is initialised, because the channel count is part of the opened
  // format.
  int32_t SetStereoRecording(bool enable) override;
  int32_t StereoRecording(bool *enabled) const override;
  int32_t SetRecordingChannel(int channel) override;
  int32_t RecordingChannel(int *channel) const override;

  // For type 0 the size must lie in 10 to 250 ms: 9 and 251 are refused, 10 and 250 taken. Type 1
  // ignores the range, so 5 passes.
  int32_t SetPlayoutBuffer(int type, uint16_t size_ms) override;
  int32_t PlayoutBuffer(int *type, uint16_t *size_ms) const override;
  int32_t PlayoutDelay(uint16_t *delay_ms) const override;
  int32_t RecordingDelay(uint16_t *delay_ms) const override;
  int32_t CPULoad(uint16_t *load) const override;

  // Gives -1 before Init and for a null path.
  int32_t StartRawOutputFileRecording(const char *path) override;
  int32_t StopRawOutputFileRecording() override;
  int32_t StartRawInputFileRecording(const char *path) override;
  int32_t StopRawInputFileRecording() override;

  int32_t SetRecordingSampleRate(uint32_t rate) override;
  int32_t RecordingSampleRate(uint32_t *rate) const override;
  int32_t SetPlayoutSampleRate(uint32_t rate) override;
  int32_t PlayoutSampleRate(uint32_t *rate) const override;
  int32_t DeviceControlReservedA() override;
  int32_t DeviceControlReservedB() override;
  int32_t DeviceControlReservedC() override;
  int32_t DeviceControlReservedD() override;

  int32_t EnableBuiltInAEC(bool enable) override;
  bool BuiltInAECIsEnabled() const override;

  // Runs one check and queues the next one while the polling is on. After both directions have
  // stopped, the check already queued still runs but queues no successor, which ends the chain.
  void OnMessage(talk_base::Message *message) override;

private:
  AudioDeviceModuleImpl(int32_t id, talk_base::Thread *message_thread);
  int32_t CreatePlatformSpecificObjects(int layer);
  void AttachBackEnd(std::unique_ptr<AudioDeviceGeneric> back_end);
  void StartVolumePolling();
  void CheckVolumeChanges();
  // One body for microphone and speaker: the back-end getters come in as member pointers, and last
  // is the matching last_ field. The observer gets the level as a share of the range, so 128 in
  // 0..255 is reported as about 0.502. An empty range is not reported, and a failed read makes the
  // next good value count as new.
  void CheckVolume(int device_kind, int32_t (AudioDeviceGeneric::*current)(uint32_t *) const,
                   int32_t (AudioDeviceGeneric::*maximum)(uint32_t *) const,
                   int32_t (AudioDeviceGeneric::*minimum)(uint32_t *) const, int64_t &last);
  void CheckMute(int device_kind, int32_t (AudioDeviceGeneric::*current)(bool *) const,
                 int32_t &last);

  talk_base::Thread *const message_thread_;
  const std::unique_ptr<CriticalSectionWrapper> module_lock_;
  AudioDeviceObserver *observer_ = nullptr;
  std::unique_ptr<AudioDeviceGeneric> back_end_;
  // The back-end holds a plain pointer to this buffer. Members are destroyed in reverse order, so
  // the buffer goes before back_end_, and the back-end's threads must have ended by then.
  AudioDeviceBuffer audio_buffer_;
  const int32_t id_;
  bool initialized_ = false;
  // Held for each whole check, so that a check on the caller's thread and one on the message
  // thread never interleave.
  const std::unique_ptr<CriticalSectionWrapper> check_lock_;
  // -1 means no known value, so the first good read differs and is reported. The 64-bit type holds
  // each uint32_t volume and -1 without a clash.
  int64_t last_mic_volume_ = -1;
  int64_t last_speaker_volume_ = -1;
  // -1 is unknown, otherwise 0 or 1; that is why an unmuted microphone is reported once as well.
  int32_t last_mic_mute_ = -1;
  int32_t last_speaker_mute_ = -1;
  std::atomic<bool> volume_polling_{false};
  // One check at most is queued: re-initialising never starts a second chain.
  bool check_queued_ = false;
};

} // namespace webrtc

#endif // AUDIO_DEVICE_AUDIO_DEVICE_MODULE_IMPL_H_
