#include "audio/device/audio_device_module_impl.h"

#include <new>

#include "audio/device/audio_device_dummy.h"
#include "audio/device/audio_device_windows_core.h"
#include "audio/device/audio_device_windows_wave.h"

namespace webrtc {

namespace {

constexpr uint32_t kCheckVolumeMessage = 0;

// Copies the back-end's answer out only when it succeeded.
template <class T, class Call> int32_t Out(T *out, Call call) {
  T value{};
  if (call(&value) == -1)
    return -1;
  *out = value;
  return 0;
}

int32_t ZeroOrMinusOne(int32_t result) { return result == -1 ? -1 : 0; }
int32_t ZeroUnlessNonZero(int32_t result) { return result != 0 ? -1 : 0; }

} // namespace

void AudioDeviceModule::Destroy(AudioDeviceModule *module) { delete module; }

AudioDeviceModule *AudioDeviceModuleImpl::Create(int32_t id, talk_base::Thread *message_thread,
                                                 int layer) {
  auto *module = new (std::nothrow) AudioDeviceModuleImpl(id, message_thread);
  if (module != nullptr && module->CreatePlatformSpecificObjects(layer) == -1) {
    delete module;
    return nullptr;
  }
  return module;
}

AudioDeviceModule *AudioDeviceModuleImpl::Create(int32_t id, talk_base::Thread *message_thread,
                                                 std::unique_ptr<AudioDeviceGeneric> back_end) {
  if (!back_end)
    return nullptr;
  auto *module = new (std::nothrow) AudioDeviceModuleImpl(id, message_thread);
  if (module != nullptr)
    module->AttachBackEnd(std::move(back_end));
  return module;
}

AudioDeviceModuleImpl::AudioDeviceModuleImpl(int32_t id, talk_base::Thread *message_thread)
    : message_thread_(message_thread),
      module_lock_(CriticalSectionWrapper::CreateCriticalSection()), audio_buffer_(id), id_(id),
      check_lock_(CriticalSectionWrapper::CreateCriticalSection()) {}

AudioDeviceModuleImpl::~AudioDeviceModuleImpl() {
  volume_polling_ = false;
  back_end_.reset();
  if (message_thread_ != nullptr)
    message_thread_->Clear(this);
}

int32_t AudioDeviceModuleImpl::CreatePlatformSpecificObjects(int layer) {
  std::unique_ptr<AudioDeviceGeneric> back_end;
  if (layer == kDummyAudio)
    back_end.reset(new (std::nothrow) AudioDeviceDummy(id_));
  else if ((layer == kPlatformDefaultAudio || layer == kWindowsCoreAudio) &&
           AudioDeviceWindowsCore::CheckSupport())
    back_end.reset(new (std::nothrow) AudioDeviceWindowsCore(id_));
  else if (layer == kPlatformDefaultAudio || layer == kWindowsCoreAudio ||
           layer == kWindowsWaveAudio)
    back_end.reset(new (std::nothrow) AudioDeviceWindowsWave(id_));
  if (!back_end)
    return -1;
  AttachBackEnd(std::move(back_end));
  return 0;
}

void AudioDeviceModuleImpl::AttachBackEnd(std::unique_ptr<AudioDeviceGeneric> back_end) {
  back_end_ = std::move(back_end);
  back_end_->AttachAudioBuffer(&audio_buffer_);
}

#define CHECK_INITIALIZED()                                                                        \
  do {                                                                                             \
    if (!initialized_)                                                                             \
      return -1;                                                                                   \
  } while (0)
#define CHECK_INITIALIZED_BOOL()                                                                   \
  do {                                                                                             \
    if (!initialized_)                                                                             \
      return false;                                                                                \
  } while (0)

int32_t AudioDeviceModuleImpl::RegisterEventObserver(AudioDeviceObserver *observer) {
  CriticalSectionScoped lock(module_lock_.get());
  observer_ = observer;
  back_end_->RegisterEventObserver(observer);
  return 0;
}

int32_t AudioDeviceModuleImpl::RegisterAudioCallback(AudioTransport *transport) {
  return audio_buffer_.RegisterAudioCallback(transport);
}

int32_t AudioDeviceModuleImpl::ActiveAudioLayer(int *layer) const {
  return Out(layer, [this](int *v) { return back_end_->ActiveAudioLayer(v); });
}

int32_t AudioDeviceModuleImpl::Init() {
  if (initialized_)
    return 0;
  if (!back_end_ || back_end_->Init() == -1)
    return -1;
  initialized_ = true;
  return 0;
}

int32_t AudioDeviceModuleImpl::Terminate() {
  if (!initialized_)
    return 0;
  if (back_end_->Terminate() == -1)
    return -1;
  initialized_ = false;
  // Nothing polls a terminated device.
  volume_polling_ = false;
  CriticalSectionScoped lock(check_lock_.get());
  if (message_thread_ != nullptr)
    message_thread_->Clear(this, kCheckVolumeMessage);
  check_queued_ = false;
  return 0;
}

bool AudioDeviceModuleImpl::Initialized() const { return initialized_; }

int16_t AudioDeviceModuleImpl::PlayoutDevices() {
  CHECK_INITIALIZED();
  return back_end_->PlayoutDevices();
}

int16_t AudioDeviceModuleImpl::RecordingDevices() {
  CHECK_INITIALIZED();
  return back_end_->RecordingDevices();
}

int32_t AudioDeviceModuleImpl::PlayoutDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                                                 char guid[kAdmMaxGuidSize]) {
  CHECK_INITIALIZED();
  return ZeroOrMinusOne(back_end_->PlayoutDeviceName(index, name, guid));
}

int32_t AudioDeviceModuleImpl::RecordingDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                                                   char guid[kAdmMaxGuidSize]) {
  CHECK_INITIALIZED();
  return ZeroOrMinusOne(back_end_->RecordingDeviceName(index, name, guid));
}

int32_t AudioDeviceModuleImpl::QueryDeviceReserved() {
  CHECK_INITIALIZED();
  return back_end_->QueryDeviceReserved();
}

int32_t AudioDeviceModuleImpl::SetPlayoutDeviceKind(int kind) {
  CHECK_INITIALIZED();
  return back_end_->SetPlayoutDeviceKind(kind);
}

int32_t AudioDeviceModuleImpl::SetPlayoutDevice(uint16_t index) {
  CHECK_INITIALIZED();
  return back_end_->SetPlayoutDevice(index);
}

int32_t AudioDeviceModuleImpl::SetRecordingDeviceKind(int kind) {
  CHECK_INITIALIZED();
  return back_end_->SetRecordingDeviceKind(kind);
}

int32_t AudioDeviceModuleImpl::SetRecordingDevice(uint16_t index) {
  CHECK_INITIALIZED();
  return back_end_->SetRecordingDevice(index);
}

int32_t AudioDeviceModuleImpl::PlayoutIsAvailable(bool *available) {
  CHECK_INITIALIZED();
  return Out(available, [this](bool *v) { return back_end_->PlayoutIsAvailable(v); });
}

int32_t AudioDeviceModuleImpl::InitPlayout() {
  CHECK_INITIALIZED();
  audio_buffer_.InitPlayout();
  StartVolumePolling();
  return back_end_->InitPlayout();
}

bool AudioDeviceModuleImpl::PlayoutIsInitialized() const {
  CHECK_INITIALIZED_BOOL();
  return back_end_->PlayoutIsInitialized();
}

int32_t AudioDeviceModuleImpl::RecordingIsAvailable(bool *available) {
  CHECK_INITIALIZED();
  return Out(available, [this](bool *v) { return back_end_->RecordingIsAvailable(v); });
}

int32_t AudioDeviceModuleImpl::InitRecording() {
  CHECK_INITIALIZED();
  audio_buffer_.InitRecording();
  StartVolumePolling();
  return back_end_->InitRecording();
}

bool AudioDeviceModuleImpl::RecordingIsInitialized() const {
  CHECK_INITIALIZED_BOOL();
  return back_end_->RecordingIsInitialized();
}

int32_t AudioDeviceModuleImpl::StartPlayout() {
  CHECK_INITIALIZED();
  return back_end_->StartPlayout();
}

int32_t AudioDeviceModuleImpl::StopPlayout() {
  CHECK_INITIALIZED();
  if (!back_end_->Recording())
    volume_polling_.exchange(false);
  return back_end_->StopPlayout();
}

bool AudioDeviceModuleImpl::Playing() const {
  CHECK_INITIALIZED_BOOL();
  return back_end_->Playing();
}

int32_t AudioDeviceModuleImpl::StartRecording() {
  CHECK_INITIALIZED();
  return back_end_->StartRecording();
}

int32_t AudioDeviceModuleImpl::StopRecording() {
  CHECK_INITIALIZED();
  if (!back_end_->Playing())
    volume_polling_.exchange(false);
  return back_end_->StopRecording();
}

bool AudioDeviceModuleImpl::Recording() const {
  CHECK_INITIALIZED_BOOL();
  return back_end_->Recording();
}

int32_t AudioDeviceModuleImpl::SetAGC(bool enable) {
  CHECK_INITIALIZED();
  return back_end_->SetAGC(enable);
}

bool AudioDeviceModuleImpl::AGC() const {
  CHECK_INITIALIZED_BOOL();
  return back_end_->AGC();
}

int32_t AudioDeviceModuleImpl::SetWaveOutVolume(uint16_t left, uint16_t right) {
  CHECK_INITIALIZED();
  return back_end_->SetWaveOutVolume(left, right);
}

int32_t AudioDeviceModuleImpl::WaveOutVolume(uint16_t *left, uint16_t *right) const {
  CHECK_INITIALIZED();
  uint16_t l = 0, r = 0;
  if (back_end_->WaveOutVolume(&l, &r) == -1)
    return -1;
  *left = l;
  *right = r;
  return 0;
}

int32_t AudioDeviceModuleImpl::InitSpeaker() {
  CHECK_INITIALIZED();
  return back_end_->InitSpeaker();
}

bool AudioDeviceModuleImpl::SpeakerIsInitialized() const {
  CHECK_INITIALIZED_BOOL();
  return back_end_->SpeakerIsInitialized();
}

int32_t AudioDeviceModuleImpl::InitMicrophone() {
  CHECK_INITIALIZED();
  return back_end_->InitMicrophone();
}

bool AudioDeviceModuleImpl::MicrophoneIsInitialized() const {
  CHECK_INITIALIZED_BOOL();
  return back_end_->MicrophoneIsInitialized();
}

#define FORWARD_OUT(Name, Type, Const)                                                             \
  int32_t AudioDeviceModuleImpl::Name(Type *out) Const {                                           \
    CHECK_INITIALIZED();                                                                           \
    return Out(out, [this](Type *v) { return back_end_->Name(v); });                               \
  }
#define FORWARD_PASS(Name, Type)                                                                   \
  int32_t AudioDeviceModuleImpl::Name(Type value) {                                                \
    CHECK_INITIALIZED();                                                                           \
    return back_end_->Name(value);                                                                 \
  }

FORWARD_OUT(SpeakerVolumeIsAvailable, bool, )
FORWARD_PASS(SetSpeakerVolume, uint32_t)
FORWARD_OUT(SpeakerVolume, uint32_t, const)
FORWARD_OUT(MaxSpeakerVolume, uint32_t, const)
FORWARD_OUT(MinSpeakerVolume, uint32_t, const)
FORWARD_OUT(SpeakerVolumeStepSize, uint16_t, const)
FORWARD_OUT(MicrophoneVolumeIsAvailable, bool, )
FORWARD_PASS(SetMicrophoneVolume, uint32_t)
FORWARD_OUT(MicrophoneVolume, uint32_t, const)
FORWARD_OUT(MaxMicrophoneVolume, uint32_t, const)
FORWARD_OUT(MinMicrophoneVolume, uint32_t, const)
FORWARD_OUT(MicrophoneVolumeStepSize, uint16_t, const)
FORWARD_PASS(SetMicrophoneSourceFile, const char *)
FORWARD_OUT(SpeakerMuteIsAvailable, bool, )
FORWARD_PASS(SetSpeakerMute, bool)
FORWARD_OUT(SpeakerMute, bool, const)
FORWARD_OUT(MicrophoneMuteIsAvailable, bool, )
FORWARD_PASS(SetMicrophoneMute, bool)
FORWARD_OUT(MicrophoneMute, bool, const)
FORWARD_OUT(MicrophoneBoostIsAvailable, bool, )
FORWARD_PASS(SetMicrophoneBoost, bool)
FORWARD_OUT(MicrophoneBoost, bool, const)
FORWARD_OUT(StereoPlayoutIsAvailable, bool, const)
FORWARD_OUT(StereoPlayout, bool, const)
FORWARD_OUT(StereoRecordingIsAvailable, bool, const)
FORWARD_OUT(StereoRecording, bool, const)
FORWARD_OUT(PlayoutDelay, uint16_t, const)
FORWARD_OUT(RecordingDelay, uint16_t, const)
FORWARD_OUT(CPULoad, uint16_t, const)

int32_t AudioDeviceModuleImpl::SetStereoPlayout(bool enable) {
  CHECK_INITIALIZED();
  if (back_end_->PlayoutIsInitialized() || back_end_->SetStereoPlayout(enable) != 0)
    return -1;
  audio_buffer_.SetPlayoutChannels(enable ? 2 : 1);
  return 0;
}

int32_t AudioDeviceModuleImpl::SetStereoRecording(bool enable) {
  CHECK_INITIALIZED();
  if (back_end_->RecordingIsInitialized() || back_end_->SetStereoRecording(enable) == -1)
    return -1;
  audio_buffer_.SetRecordingChannels(enable ? 2 : 1);
  return 0;
}

int32_t AudioDeviceModuleImpl::SetRecordingChannel(int channel) {
  CHECK_INITIALIZED();
  bool stereo = false;
  if (back_end_->StereoRecording(&stereo) == -1)
    return -1;
  return audio_buffer_.SetRecordingChannel(channel);
}

int32_t AudioDeviceModuleImpl::RecordingChannel(int *channel) const {
  CHECK_INITIALIZED();
  return audio_buffer_.RecordingChannel(channel);
}

int32_t AudioDeviceModuleImpl::SetPlayoutBuffer(int type, uint16_t size_ms) {
  CHECK_INITIALIZED();
  if (back_end_->PlayoutIsInitialized())
    return -1;
  if (type == kFixedBufferSize && (size_ms < 10 || size_ms > 250))
    return -1;
  return back_end_->SetPlayoutBuffer(type, size_ms);
}

int32_t AudioDeviceModuleImpl::PlayoutBuffer(int *type, uint16_t *size_ms) const {
  CHECK_INITIALIZED();
  int t = 0;
  uint16_t size = 0;
  if (back_end_->PlayoutBuffer(&t, &size) == -1)
    return -1;
  *type = t;
  *size_ms = size;
  return 0;
}

int32_t AudioDeviceModuleImpl::StartRawOutputFileRecording(const char *path) {
  CHECK_INITIALIZED();
  if (path == nullptr)
    return -1;
  return audio_buffer_.StartOutputFileRecording(path);
}

int32_t AudioDeviceModuleImpl::StopRawOutputFileRecording() {
  CHECK_INITIALIZED();
  audio_buffer_.StopOutputFileRecording();
  return 0;
}

int32_t AudioDeviceModuleImpl::StartRawInputFileRecording(const char *path) {
  CHECK_INITIALIZED();
  if (path == nullptr)
    return -1;
  return audio_buffer_.StartInputFileRecording(path);
}

int32_t AudioDeviceModuleImpl::StopRawInputFileRecording() {
  CHECK_INITIALIZED();
  audio_buffer_.StopInputFileRecording();
  return 0;
}

int32_t AudioDeviceModuleImpl::SetRecordingSampleRate(uint32_t rate) {
  CHECK_INITIALIZED();
  return ZeroUnlessNonZero(back_end_->SetRecordingSampleRate(rate));
}

int32_t AudioDeviceModuleImpl::RecordingSampleRate(uint32_t *rate) const {
  CHECK_INITIALIZED();
  *rate = audio_buffer_.RecordingSampleRate();
  return 0;
}

int32_t AudioDeviceModuleImpl::SetPlayoutSampleRate(uint32_t rate) {
  CHECK_INITIALIZED();
  return ZeroUnlessNonZero(back_end_->SetPlayoutSampleRate(rate));
}

int32_t AudioDeviceModuleImpl::PlayoutSampleRate(uint32_t *rate) const {
  CHECK_INITIALIZED();
  *rate = audio_buffer_.PlayoutSampleRate();
  return 0;
}

int32_t AudioDeviceModuleImpl::DeviceControlReservedA() {
  CHECK_INITIALIZED();
  return ZeroOrMinusOne(back_end_->DeviceControlReservedA());
}

int32_t AudioDeviceModuleImpl::DeviceControlReservedB() {
  CHECK_INITIALIZED();
  return ZeroUnlessNonZero(back_end_->DeviceControlReservedB());
}

int32_t AudioDeviceModuleImpl::DeviceControlReservedC() {
  CHECK_INITIALIZED();
  return ZeroUnlessNonZero(back_end_->DeviceControlReservedC());
}

int32_t AudioDeviceModuleImpl::DeviceControlReservedD() {
  CHECK_INITIALIZED();
  return ZeroUnlessNonZero(back_end_->DeviceControlReservedD());
}

int32_t AudioDeviceModuleImpl::EnableBuiltInAEC(bool enable) {
  CHECK_INITIALIZED();
  return back_end_->EnableBuiltInAEC(enable);
}

bool AudioDeviceModuleImpl::BuiltInAECIsEnabled() const {
  CHECK_INITIALIZED_BOOL();
  return back_end_->BuiltInAECIsEnabled();
}

void AudioDeviceModuleImpl::StartVolumePolling() {
  volume_polling_.exchange(true);
  CheckVolumeChanges();
}

void AudioDeviceModuleImpl::OnMessage(talk_base::Message *message) {
  if (message->message_id != kCheckVolumeMessage)
    return;
  delete message->pdata;
  message->pdata = nullptr;
  {
    CriticalSectionScoped lock(check_lock_.get());
    check_queued_ = false;
  }
  CheckVolumeChanges();
}

void AudioDeviceModuleImpl::CheckVolume(int device_kind,
                                        int32_t (AudioDeviceGeneric::*current)(uint32_t *) const,
                                        int32_t (AudioDeviceGeneric::*maximum)(uint32_t *) const,
                                        int32_t (AudioDeviceGeneric::*minimum)(uint32_t *) const,
                                        int64_t &last) {
  uint32_t volume = 0;
  if (((*back_end_).*current)(&volume) == -1) {
    last = -1;
    return;
  }
  if (static_cast<int64_t>(volume) == last)
    return;
  uint32_t max_volume = 0;
  uint32_t min_volume = 0;
  if (((*back_end_).*maximum)(&max_volume) < 0 || ((*back_end_).*minimum)(&min_volume) < 0)
    return;
  const int64_t range = static_cast<int64_t>(max_volume) - min_volume;
  if (range <= 0)
    return;
  const float level = static_cast<float>(volume) / static_cast<float>(range);
  {
    CriticalSectionScoped lock(module_lock_.get());
    if (observer_ != nullptr)
      observer_->OnVolumeChanged(device_kind, level);
  }
  last = volume;
}

void AudioDeviceModuleImpl::CheckMute(int device_kind,
                                      int32_t (AudioDeviceGeneric::*current)(bool *) const,
                                      int32_t &last) {
  bool muted = false;
  if (((*back_end_).*current)(&muted) == -1) {
    last = -1;
    return;
  }
  const int32_t value = muted ? 1 : 0;
  if (value == last)
    return;
  {
    CriticalSectionScoped lock(module_lock_.get());
    if (observer_ != nullptr)
      observer_->OnMuteChanged(device_kind, muted);
  }
  last = value;
}

void AudioDeviceModuleImpl::CheckVolumeChanges() {
  CriticalSectionScoped lock(check_lock_.get());
  if (!volume_polling_ || !back_end_)
    return;
  constexpr int kMicrophone = 0;
  constexpr int kSpeaker = 1;
  CheckVolume(kMicrophone, &AudioDeviceGeneric::MicrophoneVolume,
              &AudioDeviceGeneric::MaxMicrophoneVolume, &AudioDeviceGeneric::MinMicrophoneVolume,
              last_mic_volume_);
  CheckVolume(kSpeaker, &AudioDeviceGeneric::SpeakerVolume, &AudioDeviceGeneric::MaxSpeakerVolume,
              &AudioDeviceGeneric::MinSpeakerVolume, last_speaker_volume_);
  CheckMute(kMicrophone, &AudioDeviceGeneric::MicrophoneMute, last_mic_mute_);
  CheckMute(kSpeaker, &AudioDeviceGeneric::SpeakerMute, last_speaker_mute_);
  if (message_thread_ != nullptr && !check_queued_) {
    check_queued_ = true;
    message_thread_->PostDelayed(kVolumeCheckIntervalMs, this, kCheckVolumeMessage,
                                 new talk_base::MessageData());
  }
}

} // namespace webrtc
