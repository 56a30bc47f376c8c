// The Core Audio back-end: enumerates the sound endpoints, selects microphone and speaker by
// index or role, opens shared-mode streams in a negotiated format and runs the render thread
// "a.playout", the capture thread "a.record" (or the voice-capture DMO loop) and the microphone
// level threads "a.r.mic.vol" and "a.w.mic.vol". The main lock guards the clients, stream
// counters and flags and is released around every call into the device buffer; the volume lock
// guards the volume objects.
#ifndef AUDIO_DEVICE_AUDIO_DEVICE_WINDOWS_CORE_H_
#define AUDIO_DEVICE_AUDIO_DEVICE_WINDOWS_CORE_H_

#include <memory>

#include "audio/device/audio_device_generic.h"
#include "base/critical_section_wrapper.h"
#include "base/thread_wrapper.h"
#include "platform/core_audio/audio_client_api.h"
#include "platform/core_audio/kernel_event.h"
#include "platform/core_audio/media_object_api.h"
#include "platform/core_audio/mm_device_api.h"
#include "platform/core_audio/mmcss.h"

namespace webrtc {

// Streams go through two steps, an Init call that picks the endpoint and format and a Start call
// that runs the threads. The COM interfaces below are raw pointers, so no destructor releases them
// by itself: whatever reference a member holds has to be given back by hand before the member is
// overwritten or cleared.
class AudioDeviceWindowsCore : public AudioDeviceGeneric {
public:
  static constexpr int kCoreAudioLayer = 2;
  // The program's own audio session.
  static constexpr GUID kAudioSessionId = {
      0xbc696841, 0xa90a, 0x4a1b, {0xa1, 0x58, 0xc7, 0x7a, 0x52, 0xb5, 0x7f, 0xd8}};

  explicit AudioDeviceWindowsCore(int32_t id);
  ~AudioDeviceWindowsCore() override;

  // Whether Core Audio works here: a trial back-end opens every endpoint.
  static bool CheckSupport();

  int32_t ActiveAudioLayer(int *layer) const override;
  int32_t Init() override;
  int32_t Terminate() override;
  bool Initialized() const override;

  int16_t PlayoutDevices() override;
  int16_t RecordingDevices() override;
  // An index of 0xFFFF asks for the default device. A name too long for the array is cut between
  // characters: 70 two-byte letters come back as 126 bytes, so the UTF-8 stays valid.
  int32_t PlayoutDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                            char guid[kAdmMaxGuidSize]) override;
  int32_t RecordingDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                              char guid[kAdmMaxGuidSize]) override;
  int32_t SetPlayoutDeviceKind(int kind) override;
  int32_t SetPlayoutDevice(uint16_t index) override;
  int32_t SetRecordingDeviceKind(int kind) override;
  // Refused with -1 once recording is initialised, which leaves the chosen device as it was;
  // stopping the stream makes selection possible again.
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
  // With the built-in echo canceller enabled this fails unless playout is already running.
  int32_t StartRecording() override;
  int32_t StopRecording() override;
  bool Recording() const override;

  int32_t SetAGC(bool enable) override;
  bool AGC() const override;
  // The wave-out volume pair has no counterpart in this back-end, so both calls simply fail.
  int32_t SetWaveOutVolume(uint16_t, uint16_t) override { return -1; }
  int32_t WaveOutVolume(uint16_t *, uint16_t *) const override { return -1; }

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
  // Maps 0 to 255 onto the endpoint's scale of 0.0 to 1.0 and refuses larger values. Reading back
  // rounds down: a level of 0.5 is 127.5 and is reported as 127.
  int32_t SetMicrophoneVolume(uint32_t volume) override;
  int32_t MicrophoneVolume(uint32_t *volume) const override;
  int32_t MaxMicrophoneVolume(uint32_t *volume) const override;
  int32_t MinMicrophoneVolume(uint32_t *volume) const override;
  int32_t MicrophoneVolumeStepSize(uint16_t *step) const override;

  int32_t SpeakerMuteIsAvailable(bool *available) override;
  // Muting acts on the session only, but unmuting also clears the endpoint's own mute, since a
  // muted endpoint would keep the session silent.
  int32_t SetSpeakerMute(bool enable) override;
  // Reports true when either the session or the endpoint is muted.
  int32_t SpeakerMute(bool *enabled) const override;
  int32_t MicrophoneMuteIsAvailable(bool *available) override;
  int32_t SetMicrophoneMute(bool enable) override;
  int32_t MicrophoneMute(bool *enabled) const override;
  int32_t MicrophoneBoostIsAvailable(bool *available) override;
  int32_t SetMicrophoneBoost(bool) override { return -1; }
  int32_t MicrophoneBoost(bool *) const override { return -1; }

  int32_t StereoPlayoutIsAvailable(bool *available) override;
  int32_t SetStereoPlayout(bool enable) override;
  int32_t StereoPlayout(bool *enabled) const override;
  int32_t StereoRecordingIsAvailable(bool *available) override;
  int32_t SetStereoRecording(bool enable) override;
  int32_t StereoRecording(bool *enabled) const override;

  int32_t SetPlayoutBuffer(int type, uint16_t size_ms) override;
  int32_t PlayoutBuffer(int *type, uint16_t *size_ms) const override;
  int32_t PlayoutDelay(uint16_t *delay_ms) const override;
  int32_t RecordingDelay(uint16_t *delay_ms) const override;
  int32_t CPULoad(uint16_t *load) const override;

  // Decides which capture path InitRecording sets up, so it is refused once recording is
  // initialised, and also when the voice-capture DMO can't be had.
  int32_t EnableBuiltInAEC(bool enable) override;
  bool BuiltInAECIsEnabled() const override;

  void AttachAudioBuffer(AudioDeviceBuffer *buffer) override;

  // Voice-capture DMO set-up: its properties, and the position of the default endpoint of a
  // direction and role in the cached collection.
  int32_t SetDmoProperties();
  int32_t GetDefaultDeviceIndex(EDataFlow flow, ERole role, int *index);

private:
  // The rate and block size exist twice because a 44100 Hz device is presented to the device
  // buffer as 44000 Hz in blocks of 440, while the stream itself must still be handled at the
  // device's own rate.
  struct Negotiated {
    uint32_t frame_bytes;
    uint32_t rate_used;
    uint32_t device_rate;
    uint32_t block_used;
    uint32_t device_block;
    uint32_t channels;
  };

  int16_t RefreshDeviceCount(EDataFlow flow);
  int32_t DeviceName(EDataFlow flow, uint16_t index, char *name, char *guid);
  int32_t SelectDefault(EDataFlow flow, int kind);
  int32_t SelectByIndex(EDataFlow flow, uint16_t index);
  int32_t RetakeEndpoint(EDataFlow flow);
  IMMDevice *DefaultEndpoint(EDataFlow flow, ERole role);
  IMMDeviceCollection *Collection(EDataFlow flow) const;
  // Tries both channel counts, in list order, at one rate before moving to the next rate. A device
  // offering 8000 Hz stereo and 96000 Hz mono therefore runs at 96000 Hz mono, even with stereo
  // preferred. A closest match offered by the device counts as a refusal.
  static int32_t NegotiateFormat(IAudioClient *client, const uint16_t channel_list[2],
                                 Negotiated *result, WAVEFORMATEX *format);
  // Needed when just one side runs at 44100 Hz. Capture at 48000 against such a speaker drifts by
  // 48000 / 44000, about 1.09 samples a block; the reverse case drifts by -48000 / 44100, about
  // -1.09.
  void SetUpClockDrift();
  int32_t InitRecordingDmo();
  int32_t ActivateSessionVolume(IMMDevice *endpoint, ISimpleAudioVolume **volume);
  int32_t ActivateEndpointVolume(IMMDevice *endpoint, IAudioEndpointVolume **volume);

  // Static members, because a thread entry is a plain function with a context pointer; self is the
  // back-end object whose matching Do method does the work.
  static bool RenderThreadFunc(void *self);
  static bool CaptureThreadFunc(void *self);
  static bool GetMicVolumeThreadFunc(void *self);
  static bool SetMicVolumeThreadFunc(void *self);
  int32_t DoRenderThread();
  int32_t DoCaptureThread();
  int32_t DoCaptureThreadPollDMO();
  int32_t DoGetCaptureVolumeThread();
  // Reads the microphone level for the device buffer to hand over with the next block.
  void ReadMicLevel();
  void PassMicLevel();
  int32_t DoSetCaptureVolumeThread();
  void *JoinMmcss();
  void LeaveMmcss(void *task);
  // Takes the thread slot by reference, so one helper serves the playout, recording and two level
  // threads.
  int32_t StartThread(std::unique_ptr<ThreadWrapper> &thread, ThreadRunFunction run,
                      const char *name);
  static bool StopThread(std::unique_ptr<ThreadWrapper> &thread);

  // MMCSS entry points; available only when the library and all three were found.
  AvRevertMmThreadCharacteristicsFn revert_mm_thread_ = nullptr;
  AvSetMmThreadCharacteristicsAFn set_mm_thread_ = nullptr;
  AvSetMmThreadPriorityFn set_mm_priority_ = nullptr;
  HMODULE avrt_library_ = nullptr;
  bool mmcss_available_ = false;
  // Starts as a failure so that nothing counts as initialised before the call has succeeded. COM
  // wants every successful initialisation, S_FALSE included, balanced by one uninitialise.
  HRESULT com_init_ = E_FAIL;

  AudioDeviceBuffer *buffer_ = nullptr;
  const std::unique_ptr<CriticalSectionWrapper> lock_;
  const std::unique_ptr<CriticalSectionWrapper> volume_lock_;

  IMMDeviceEnumerator *enumerator_ = nullptr;
  IMMDeviceCollection *render_collection_ = nullptr;
  IMMDeviceCollection *capture_collection_ = nullptr;
  IMMDevice *output_endpoint_ = nullptr;
  IMMDevice *input_endpoint_ = nullptr;
  IAudioClient *output_client_ = nullptr;
  IAudioClient *input_client_ = nullptr;
  IAudioRenderClient *render_client_ = nullptr;
  IAudioCaptureClient *capture_client_ = nullptr;
  IAudioEndpointVolume *capture_volume_ = nullptr;
  // Speaker volume goes through the session, so setting it leaves the endpoint's own level, shared
  // with other programs, unchanged. The microphone has no such split here and is set on the
  // endpoint.
  ISimpleAudioVolume *render_session_volume_ = nullptr;
  IMediaObject *dmo_ = nullptr;
  IMediaBuffer *media_buffer_ = nullptr;
  bool builtin_aec_enabled_ = false;

  // The event handles have no default value, unlike the pointers above, so the constructor must
  // set them before anything waits on or closes them.
  HANDLE render_samples_ready_;
  HANDLE render_started_;
  HANDLE render_shutdown_;
  HANDLE capture_samples_ready_;
  HANDLE capture_started_;
  HANDLE capture_shutdown_;
  HANDLE set_mic_volume_;

  std::unique_ptr<ThreadWrapper> playout_thread_;
  std::unique_ptr<ThreadWrapper> recording_thread_;
  std::unique_ptr<ThreadWrapper> get_mic_volume_thread_;
  std::unique_ptr<ThreadWrapper> set_mic_volume_thread_;
  void *capture_task_ = nullptr;

  // Playout stream.
  uint32_t play_frame_bytes_ = 0;
  uint32_t play_rate_ = 0;
  uint32_t play_device_rate_ = 0;
  uint32_t play_block_ = 0;
  uint32_t play_device_block_ = 0;
  uint32_t play_channels_ = 2;
  int32_t playout_delay_ms_ = 0;
  uint64_t frames_written_ = 0;
  int64_t render_callback_ticks_ = 0;
  // Recording stream.
  uint32_t rec_frame_bytes_ = 0;
  uint32_t rec_rate_ = 0;
  uint32_t rec_block_ = 0;
  uint32_t rec_channels_ = 2;
  uint64_t frames_read_ = 0;
  int32_t recording_delay_ms_ = 0;
  float drift_per_block_ = 0.0f;
  // Carries the fraction of a sample that a whole-number drift can't express. At 1.09 a block the
  // reported drift is 1 for ten blocks and 2 on the eleventh, when the carried parts add up to one
  // sample.
  float drift_remainder_ = 0.0f;

  // Channel counts in order of preference; the second is the fallback when the device refuses the
  // first at a given rate.
  uint16_t rec_channel_list_[2] = {2, 1};
  uint16_t play_channel_list_[2] = {2, 1};

  // Starts at 1 rather than 0 so that dividing by it is defined before the real frequency is
  // stored.
  int64_t counter_frequency_ = 1;
  double ticks_to_100ns_ = 0.0;
  float average_cpu_load_ = 0.0f;

  bool initialized_ = false;
  bool recording_ = false;
  bool playing_ = false;
  bool recording_initialized_ = false;
  bool playout_initialized_ = false;
  bool speaker_initialized_ = false;
  bool microphone_initialized_ = false;
  bool using_input_index_ = false;
  bool using_output_index_ = false;
  int32_t input_kind_ = -1;
  int32_t output_kind_ = -1;
  uint16_t input_index_ = 0;
  uint16_t output_index_ = 0;
  bool agc_ = false;
  int32_t playout_buffer_type_ = 1;
  uint16_t fixed_playout_buffer_ms_ = 80;
  uint16_t pending_mic_level_ = 0;
  // The level the reader found, for the recording thread to pass on.
  uint32_t read_mic_level_ = 0;
  // Kept apart from the level because 0 is a valid microphone level and can't stand for "nothing
  // new".
  bool read_mic_level_pending_ = false;
};

} // namespace webrtc

#endif // AUDIO_DEVICE_AUDIO_DEVICE_WINDOWS_CORE_H_
