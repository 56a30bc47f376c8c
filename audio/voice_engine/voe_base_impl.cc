/*
 * Brings the voice engine up and down, manages channels and sending, and carries audio between the
 * device module and the mixers. Init sets up the device, then the processing module, and marks the
 * engine initialised last; Terminate takes them down in the same order, device first. In between,
 * the device calls back with captured samples, which go to the transmit mixer, and with requests
 * for playout, which the output mixer answers. Init, channel creation and deletion, and sending
 * are serialised by the shared api_lock, while the engine observer has a lock of its own.
 */
#include "audio/voice_engine/voe_base_impl.h"

#include <cstring>

#include "audio/device/audio_device_module_impl.h"
#include "audio/voice_engine/voe_errors.h"
#include "base/tick_time.h"

namespace webrtc {

namespace {

// Top of the engine's own microphone scale. Device levels are converted to 0..255 for the transmit
// mixer and back again.
constexpr uint32_t kMaxEngineVolume = 255;
constexpr int kEchoDeviceRateHz = 48000;
constexpr int kProcessingRateHz = 8000;
// The number that _SetAgcStatus also maps to fixed digital gain.
constexpr int kFixedDigitalMode = 4;

} // namespace

VoEBaseImpl::VoEBaseImpl(voe::SharedData &shared)
    : shared_(shared), observer_lock_(CriticalSectionWrapper::CreateCriticalSection()) {}

// Destroying the base sub-interface shuts the engine down, whether or not Init ever succeeded;
// Terminate copes with a missing device or processing module.
VoEBaseImpl::~VoEBaseImpl() { Terminate(); }

int VoEBaseImpl::Release() { return shared_.ReleaseInterface(references_); }

// Takes one observer at a time; a second is refused until the first is deregistered. The observer
// is held by address and must outlive its registration.
int VoEBaseImpl::RegisterVoiceEngineObserver(VoiceEngineObserver &observer) {
  CriticalSectionScoped lock(observer_lock_.get());
  if (observer_ != nullptr) {
    shared_.statistics.SetLastError(VE_INVALID_OPERATION, kTraceError,
                                    "RegisterVoiceEngineObserver() observer already enabled");
    return -1;
  }
  shared_.transmit_mixer->RegisterVoiceEngineObserver(&observer);
  observer_ = &observer;
  observer_enabled_ = true;
  return 0;
}

// Calling it without an observer records an error but still returns 0. Device events are delivered
// under the same lock, so once this returns none of the On... methods below is still inside the
// old observer.
int VoEBaseImpl::DeRegisterVoiceEngineObserver() {
  CriticalSectionScoped lock(observer_lock_.get());
  if (observer_ == nullptr) {
    shared_.statistics.SetLastError(VE_INVALID_OPERATION, kTraceError,
                                    "DeRegisterVoiceEngineObserver() observer already disabled");
    return 0;
  }
  observer_enabled_ = false;
  observer_ = nullptr;
  shared_.transmit_mixer->DeRegisterVoiceEngineObserver();
  return 0;
}

// A repeated call on an initialised engine returns 0 and changes nothing. With no_audio_device the
// device steps are skipped, and StartSend will later refuse for want of a device.
int VoEBaseImpl::Init(bool no_audio_device) {
  CriticalSectionScoped lock(shared_.api_lock.get());
  if (shared_.statistics.Initialized())
    return 0;
  // Without devices the capture is taken as stereo.
  int capture_channels = 2;
  if (!no_audio_device && InitDevices(capture_channels) != 0)
    return -1;
  if (!shared_.audio_processing && InitProcessing(capture_channels) != 0)
    return -1;
  // Brings the device's gain control in line with the module's. After a first InitProcessing the
  // module is adaptive analog and enabled, so the device is asked to switch its own on. A refusal
  // is recorded but does not fail Init.
  GainControl &gain = *shared_.audio_processing->gain_control();
  if (gain.mode() != GainControl::kFixedDigital && shared_.audio_device &&
      shared_.audio_device->SetAGC(gain.is_enabled()) != 0)
    shared_.statistics.SetLastError(VE_AUDIO_DEVICE_MODULE_ERROR, kTraceError,
                                    "Init() failed to set default AGC mode in ADM 0");
  // Comes last because Processing(), CreateChannel and StartSend take this mark as proof that
  // setup is complete.
  shared_.statistics.SetInitialized();
  return 0;
}

// Only a missing module or a failed adm->Init() ends the setup. The later steps record their error
// and carry on, so a machine without a working microphone or speaker can still be initialised.
int VoEBaseImpl::InitDevices(int &capture_channels) {
  voe::Statistics &stats = shared_.statistics;
  // A module left from a failed Init is replaced.
  shared_.audio_device.reset(
      AudioDeviceModuleImpl::Create(-1, shared_.worker_thread, shared_.audio_device_layer));
  AudioDeviceModule *adm = shared_.audio_device.get();
  if (adm == nullptr) {
    stats.SetLastError(VE_NO_MEMORY, kTraceCritical, "Init() failed to create the ADM");
    return -1;
  }
  // From here the module holds a pointer to this object, which Terminate clears before it lets the
  // module go.
  adm->RegisterEventObserver(this);
  adm->RegisterAudioCallback(this);
  if (adm->Init() != 0) {
    stats.SetLastError(VE_AUDIO_DEVICE_MODULE_ERROR, kTraceError,
                       "Init() failed to initialize the ADM");
    return -1;
  }
  if (adm->SetPlayoutDeviceKind(AudioDeviceModule::kDefaultCommunicationDevice) != 0)
    stats.SetLastError(VE_AUDIO_DEVICE_MODULE_ERROR, kTraceInfo,
                       "Init() failed to set the default output device");
  if (adm->InitSpeaker() != 0)
    stats.SetLastError(VE_SPEAKER_VOL_ERROR, kTraceInfo, "Init() failed to initialize the speaker");
  if (adm->SetRecordingDeviceKind(AudioDeviceModule::kDefaultCommunicationDevice) != 0)
    stats.SetLastError(VE_SOUNDCARD_ERROR, kTraceInfo,
                       "Init() failed to set the default input device");
  if (adm->InitMicrophone() != 0)
    stats.SetLastError(VE_MIC_VOL_ERROR, kTraceInfo, "Init() failed to initialize the microphone");
  bool available = false;
  adm->StereoPlayoutIsAvailable(&available);
  if (adm->SetStereoPlayout(available) != 0)
    stats.SetLastError(VE_SOUNDCARD_ERROR, kTraceWarning,
                       "Init() failed to set mono/stereo playout mode");
  adm->StereoRecordingIsAvailable(&available);
  if (adm->SetStereoRecording(available) != 0)
    stats.SetLastError(VE_SOUNDCARD_ERROR, kTraceWarning,
                       "Init() failed to set mono/stereo recording mode");
  // InitProcessing uses this as the number of capture channels, so `available` must still hold the
  // recording answer, not the playout one read before it.
  capture_channels = available ? 2 : 1;
  return 0;
}

// Leaves a new module with the high-pass filter, adaptive analog gain and voice effect on, and
// with echo cancellation, noise suppression and voice detection off.
int VoEBaseImpl::InitProcessing(int capture_channels) {
  voe::Statistics &stats = shared_.statistics;
  shared_.audio_processing = shared_.modules.CreateAudioProcessing(-1);
  AudioProcessing *ap = shared_.audio_processing.get();
  if (ap == nullptr) {
    stats.SetLastError(VE_NO_MEMORY, kTraceCritical, "Init() failed to create the AP module");
    return -1;
  }
  // The mixers keep this plain pointer while shared_ owns the module, which is why Terminate sets
  // both back to null before the reset.
  shared_.transmit_mixer->SetAudioProcessingModule(ap);
  shared_.output_mixer->SetAudioProcessingModule(ap);
  // In order, stopping at the first refusal; the module stays for a later Init.
  const auto run = [&](bool ok, int32_t error, const char *text) {
    // Passes the outcome through, so that the && chain below evaluates a step only when the one
    // before it succeeded. The recorded error is then that of the step that failed.
    if (!ok)
      stats.SetLastError(error, kTraceError, text);
    return ok;
  };
  const char *kChannelsText = "Init() failed to set channels for the primary audio stream";
  const bool configured =
      run(ap->echo_cancellation()->set_device_sample_rate_hz(kEchoDeviceRateHz) == 0, VE_APM_ERROR,
          "Init() failed to set the device sample rate to 48K for AP  module") &&
      run(ap->set_sample_rate_hz(kProcessingRateHz) == 0, VE_APM_ERROR,
          "Init() failed to set the sample rate to 8K for AP module") &&
      run(ap->set_num_channels(capture_channels, 1) == 0, VE_SOUNDCARD_ERROR, kChannelsText) &&
      run(ap->set_num_reverse_channels(1) == 0, VE_SOUNDCARD_ERROR, kChannelsText) &&
      run(ap->high_pass_filter()->Enable(true, false) == 0, VE_APM_ERROR,
          "Init() failed to set the high-pass filter for AP module") &&
      run(ap->echo_cancellation()->enable_drift_compensation(false) == 0, VE_APM_ERROR,
          "Init() failed to set drift compensation for AP module") &&
      run(ap->echo_cancellation()->Enable(false) == 0, VE_APM_ERROR,
          "Init() failed to set echo cancellation state for AP module") &&
      run(ap->noise_suppression()->set_level(NoiseSuppression::kModerate) == 0, VE_APM_ERROR,
          "Init() failed to set noise reduction level for AP module") &&
      run(ap->noise_suppression()->Enable(false) == 0, VE_APM_ERROR,
          "Init() failed to set noise reduction state for AP module") &&
      run(ap->gain_control()->set_mode(GainControl::kAdaptiveAnalog) == 0, VE_APM_ERROR,
          "Init() failed to set AGC mode for AP module") &&
      run(ap->gain_control()->Enable(true) == 0, VE_APM_ERROR,
          "Init() failed to set AGC state for AP module") &&
      run(ap->voice_detection()->Enable(false) == 0, VE_APM_ERROR,
          "Init() failed to set VAD state for AP module") &&
      run(ap->voice_effect()->Enable(true) == 0, VE_APM_ERROR,
          "Init() failed to set Audio FX state for AP module");
  return configured ? 0 : -1;
}

// Runs every step whatever fails, recording errors on the way. Channels still open are reported
// here, not destroyed.
void VoEBaseImpl::Terminate() {
  if (shared_.channel_manager.NumOfChannels() > 0)
    shared_.statistics.SetLastError(VE_CHANNELS_NOT_DELETED, kTraceError,
                                    "Not all channels destroyed");
  // The device goes first because its callbacks use the processing module and the mixers. Stopping
  // both directions and clearing the callbacks ends that traffic before the module is released
  // below.
  if (AudioDeviceModule *adm = shared_.audio_device.get()) {
    if (adm->StopPlayout() != 0)
      shared_.statistics.SetLastError(VE_SOUNDCARD_ERROR, kTraceWarning,
                                      "TerminateInternal() failed to stop playout");
    if (adm->StopRecording() != 0)
      shared_.statistics.SetLastError(VE_SOUNDCARD_ERROR, kTraceWarning,
                                      "TerminateInternal() failed to stop recording");
    adm->RegisterEventObserver(nullptr);
    adm->RegisterAudioCallback(nullptr);
    if (adm->Terminate() != 0)
      shared_.statistics.SetLastError(VE_AUDIO_DEVICE_MODULE_ERROR, kTraceError,
                                      "TerminateInternal() failed to terminate the ADM");
    shared_.audio_device.reset();
  }
  if (shared_.audio_processing) {
    shared_.transmit_mixer->SetAudioProcessingModule(nullptr);
    shared_.output_mixer->SetAudioProcessingModule(nullptr);
    shared_.audio_processing.reset();
  }
  shared_.statistics.SetUnInitialized();
}

// Builds a channel in three steps: an id, an RTP module made by the transmit mixer for that id,
// and the channel that uses it. A failing step undoes the earlier ones, so no id or RTP module is
// left behind.
int VoEBaseImpl::CreateChannel(VoiceChannelObserver *observer) {
  CriticalSectionScoped lock(shared_.api_lock.get());
  if (!shared_.statistics.Initialized()) {
    shared_.statistics.SetLastError(VE_NOT_INITED, kTraceError, nullptr);
    return -1;
  }
  voe::ChannelManager &manager = shared_.channel_manager;
  const int id = manager.AllocateChannelId();
  // Nothing has been taken yet, so there is nothing to undo; no error is recorded here either.
  if (id < 0)
    return -1;
  RtpRtcp *rtp = shared_.transmit_mixer->CreateRtpRtcp(id);
  if (rtp == nullptr) {
    manager.ReleaseChannelId(id);
    return -1;
  }
  if (manager.CreateChannel(id, shared_.statistics, shared_.output_mixer.get(),
                            shared_.audio_device.get(), rtp, observer, shared_.modules) < 0) {
    shared_.transmit_mixer->DestroyRtpRtcp(id);
    manager.ReleaseChannelId(id);
    shared_.statistics.SetLastError(VE_CANNOT_CREATE_CHANNEL, kTraceError,
                                    "CreateChannel() failed to allocate memory for channel");
    return -1;
  }
  // The count is read after the channel was added, so it includes the new one.
  shared_.transmit_mixer->SetParticipantCount(manager.NumOfChannels());
  return id;
}

// Answers 0 for any id, and does not ask whether the engine is initialised.
int VoEBaseImpl::DeleteChannel(int channel) {
  CriticalSectionScoped lock(shared_.api_lock.get());
  // The channel was given a pointer to its RTP module, so it has to go before that module. The id
  // is released last, when nothing is registered under it any more.
  shared_.channel_manager.DestroyChannel(channel);
  shared_.transmit_mixer->DestroyRtpRtcp(channel);
  shared_.channel_manager.ReleaseChannelId(channel);
  // The deleted channel may have been the last one sending.
  StopSendIfIdle();
  return 0;
}

int VoEBaseImpl::StartPlayoutFileRecording(const char *file_name) {
  return shared_.audio_device ? shared_.audio_device->StartRawOutputFileRecording(file_name) : -1;
}

int VoEBaseImpl::StopPlayoutFileRecording() {
  return shared_.audio_device ? shared_.audio_device->StopRawOutputFileRecording() : -1;
}

int VoEBaseImpl::StartProcessingDebugRecording(const char *file_name) {
  return shared_.audio_processing ? shared_.audio_processing->StartDebugRecording(file_name) : -1;
}

int VoEBaseImpl::StopProcessingDebugRecording() {
  return shared_.audio_processing ? shared_.audio_processing->StopDebugRecording() : -1;
}

// Recording is shared by all channels: the first sender starts it and later ones find it running.
// Asking again for a channel that already sends returns 0 without touching the device.
int VoEBaseImpl::StartSend(int channel) {
  CriticalSectionScoped lock(shared_.api_lock.get());
  if (!shared_.statistics.Initialized()) {
    shared_.statistics.SetLastError(VE_NOT_INITED, kTraceError, nullptr);
    return -1;
  }
  // Counted before this channel starts. With none sending before, it is the first and the transmit
  // mixer has to be started too; with one or more, the mixer was started earlier.
  const int sending_before = shared_.channel_manager.NumOfSendingChannels();
  voe::ScopedChannel found(shared_.channel_manager, channel);
  if (found.get() == nullptr) {
    shared_.statistics.SetLastError(VE_CHANNEL_NOT_VALID, kTraceError, "Failed to locate channel");
    return -1;
  }
  if (found.get()->Sending())
    return 0;
  // An engine without devices encodes nothing: there is no recording to start.
  AudioDeviceModule *adm = shared_.audio_device.get();
  if (adm == nullptr) {
    shared_.statistics.SetLastError(VE_AUDIO_DEVICE_MODULE_ERROR, kTraceError,
                                    "StartSend() no audio device");
    return -1;
  }
  // InitRecording has to succeed before StartRecording is tried. On failure the channel has not
  // been started, so its state and the sending count stay as they were.
  if (!adm->Recording() && (adm->InitRecording() != 0 || adm->StartRecording() != 0))
    return -1;
  found.get()->StartSend();
  if (sending_before == 0)
    shared_.transmit_mixer->StartSend();
  return 0;
}

int VoEBaseImpl::StopSend(int channel) {
  CriticalSectionScoped lock(shared_.api_lock.get());
  if (!shared_.statistics.Initialized()) {
    shared_.statistics.SetLastError(VE_NOT_INITED, kTraceError, nullptr);
    return -1;
  }
  {
    // The inner scope gives the channel back before the idle check.
    voe::ScopedChannel found(shared_.channel_manager, channel);
    if (found.get() == nullptr) {
      shared_.statistics.SetLastError(VE_CHANNEL_NOT_VALID, kTraceError,
                                      "Failed to locate channel");
      return -1;
    }
    found.get()->StopSend();
  }
  // The check follows the channel's StopSend, so this channel no longer counts among the senders.
  StopSendIfIdle();
  return 0;
}

// Called with api_lock held, by StopSend and DeleteChannel. It stops recording and the transmit
// mixer once no channel sends, and also runs when nothing was sending, as after deleting a channel
// that never started.
void VoEBaseImpl::StopSendIfIdle() {
  if (shared_.channel_manager.NumOfSendingChannels() > 0)
    return;
  if (shared_.audio_device && shared_.audio_device->StopRecording() != 0)
    shared_.statistics.SetLastError(VE_CANNOT_STOP_RECORDING, kTraceError,
                                    "stopSend_() failed to stop recording");
  shared_.transmit_mixer->StopSend();
}

// Takes no api_lock; ScopedChannel holds the channel for the length of the call.
int VoEBaseImpl::EnableChannelPlayout(int channel, bool enable) {
  if (!shared_.statistics.Initialized()) {
    shared_.statistics.SetLastError(VE_NOT_INITED, kTraceError, nullptr);
    return -1;
  }
  voe::ScopedChannel found(shared_.channel_manager, channel);
  if (found.get() == nullptr) {
    shared_.statistics.SetLastError(VE_CHANNEL_NOT_VALID, kTraceError, "Failed to locate channel");
    return -1;
  }
  found.get()->EnablePlayout(enable);
  return 0;
}

int VoEBaseImpl::SetMicrophoneInputFile(const char *file_name) {
  return shared_.audio_device ? shared_.audio_device->SetMicrophoneSourceFile(file_name) : -1;
}

// A fixed shortcut to the channel's receive gain control: the caller chooses only on or off. The
// channel's result is returned as it is.
int VoEBaseImpl::EnableRxFixedAgc(int channel, bool enable) {
  voe::ScopedChannel found(shared_.channel_manager, channel);
  if (found.get() == nullptr) {
    shared_.statistics.SetLastError(VE_CHANNEL_NOT_VALID, kTraceError, "Failed to locate channel");
    return -1;
  }
  return found.get()->SetRxAgcStatus(enable, kFixedDigitalMode);
}

int VoEBaseImpl::EnableRxHighPassFilter(int channel, bool enable) {
  voe::ScopedChannel found(shared_.channel_manager, channel);
  if (found.get() == nullptr) {
    shared_.statistics.SetLastError(VE_CHANNEL_NOT_VALID, kTraceError, "Failed to locate channel");
    return -1;
  }
  // Turns any non-zero result of the channel into -1, as the two similar calls below also do.
  return found.get()->SetRxHighPassFilter(enable) == 0 ? 0 : -1;
}

int VoEBaseImpl::GetChannelDecodingStatistics(int channel, DecodingStatistics &current,
                                              DecodingStatistics &timing) {
  voe::ScopedChannel found(shared_.channel_manager, channel);
  if (found.get() == nullptr) {
    shared_.statistics.SetLastError(VE_CHANNEL_NOT_VALID, kTraceError, "Failed to locate channel");
    return -1;
  }
  return found.get()->GetDecodingStatistics(current, timing) == 0 ? 0 : -1;
}

int VoEBaseImpl::GetChannelJitterBufferStatistics(int channel, JitterBufferStatistics &statistics) {
  voe::ScopedChannel found(shared_.channel_manager, channel);
  if (found.get() == nullptr) {
    shared_.statistics.SetLastError(VE_CHANNEL_NOT_VALID, kTraceError, "Failed to locate channel");
    return -1;
  }
  // Assigned only once the channel is found, so on -1 the caller's structure is unchanged.
  statistics = found.get()->GetJitterBufferStatistics();
  return 0;
}

int VoEBaseImpl::SetChannelRtpOption(int channel, int value) {
  voe::ScopedChannel found(shared_.channel_manager, channel);
  if (found.get() == nullptr) {
    shared_.statistics.SetLastError(VE_CHANNEL_NOT_VALID, kTraceError, "Failed to locate channel");
    return -1;
  }
  return found.get()->SetRtpOption(value) == 0 ? 0 : -1;
}

// Called by the device module with captured samples. In adaptive analog mode the microphone level
// makes a round trip: device scale to 0..255, through the transmit mixer, and back to the device
// scale.
int32_t VoEBaseImpl::RecordedDataIsAvailable(const void *samples, uint32_t samples_per_channel,
                                             uint8_t /*bytes_per_sample*/, uint8_t channels,
                                             uint32_t samples_per_sec, uint32_t total_delay_ms,
                                             int32_t clock_drift, uint32_t current_mic_level,
                                             uint32_t &new_mic_level) {
  uint32_t engine_level = 0;
  uint32_t max_volume = 0;
  AudioProcessing *ap = shared_.audio_processing.get();
  const bool analog_agc =
      ap != nullptr && ap->gain_control()->mode() == GainControl::kAdaptiveAnalog;
  if (analog_agc && shared_.audio_device &&
      shared_.audio_device->MaxMicrophoneVolume(&max_volume) == 0 && max_volume != 0) {
    // Adding max_volume / 2 rounds to the nearest step. With a device maximum of 10 and a level of
    // 5 this is (5 * 255 + 5) / 10 = 128.
    engine_level =
        static_cast<uint16_t>((current_mic_level * kMaxEngineVolume + max_volume / 2) / max_volume);
    // A device may report a level above its stated maximum; the engine scale still ends at 255.
    if (engine_level > kMaxEngineVolume)
      engine_level = kMaxEngineVolume;
  }
  // While the device level has not moved, carry on from the engine level reached last time. On a
  // coarse device small steps would otherwise be lost: with a maximum of 10, engine level 130
  // still maps to 5, and converting 5 again would give 128. Keeping 130 lets the steps add up
  // until 141 maps to 6.
  if (previous_device_mic_level_ == current_mic_level)
    engine_level = previous_engine_mic_level_;

  shared_.transmit_mixer->ProcessRecordedData(
      static_cast<const int16_t *>(samples), samples_per_channel, channels, samples_per_sec,
      static_cast<uint16_t>(total_delay_ms), clock_drift, static_cast<uint16_t>(engine_level));

  if (analog_agc) {
    // Read after ProcessRecordedData, which is where the gain control can pick a new level.
    const uint32_t new_engine_level = shared_.transmit_mixer->CaptureLevel();
    // Zero tells the device that no change is wanted. Otherwise the level is scaled back, with 127
    // added to round to the nearest step: 141 with a maximum of 10 gives (1410 + 127) / 255 = 6.
    new_mic_level = new_engine_level != engine_level
                        ? (new_engine_level * max_volume + 127) / kMaxEngineVolume
                        : 0;
    previous_engine_mic_level_ = new_engine_level;
    // Stores the level the device reported, not the one requested, so that the comparison in the
    // next call notices when the device has really moved.
    previous_device_mic_level_ = current_mic_level;
  }
  return 0;
}

// Called by the device module when it needs sound. Mixing comes first, and GetMixedAudio then
// delivers that mix in the device's rate and channel count. On failure nothing is copied and
// samples_out is not written.
int32_t VoEBaseImpl::NeedMorePlayData(uint32_t /*samples_per_channel*/,
                                      uint8_t /*bytes_per_sample*/, uint8_t channels,
                                      uint32_t samples_per_sec, void *samples,
                                      uint32_t &samples_out) {
  shared_.output_mixer->MixActiveChannels(static_cast<uint32_t>(TickTime::MillisecondTimestamp()));
  if (shared_.output_mixer->GetMixedAudio(static_cast<int>(samples_per_sec), channels,
                                          &playout_frame_) != 0)
    return -1;
  // The copy counts the samples of all channels, while samples_out is per channel. A stereo frame
  // of 480 samples per channel copies 960 values, or 1920 bytes, and reports 480. The caller's
  // buffer must have room for all of them.
  const size_t count = static_cast<size_t>(playout_frame_.num_channels_) *
                       static_cast<size_t>(playout_frame_.samples_per_channel_);
  std::memcpy(samples, playout_frame_.data_, count * sizeof(int16_t));
  samples_out = static_cast<uint32_t>(playout_frame_.samples_per_channel_);
  return 0;
}

// The observer is called with the lock held, so it cannot be deregistered by another thread
// halfway through. Device kind 1 is passed on as 2 and every other kind as 1.
void VoEBaseImpl::OnVolumeChanged(int device_kind, float volume) {
  CriticalSectionScoped lock(observer_lock_.get());
  if (observer_enabled_ && observer_ != nullptr)
    observer_->OnVolumeChanged(device_kind == 1 ? 2 : 1, volume);
}

// Uses the same mapping of device kinds as OnVolumeChanged, so an observer can match the two
// events.
void VoEBaseImpl::OnMuteChanged(int device_kind, bool muted) {
  CriticalSectionScoped lock(observer_lock_.get());
  if (observer_enabled_ && observer_ != nullptr)
    observer_->OnMuteChanged(device_kind == 1 ? 2 : 1, muted);
}

// The value is handed on unchanged, and the event is dropped when no observer is registered.
void VoEBaseImpl::OnStatisticsEvent(int value) {
  CriticalSectionScoped lock(observer_lock_.get());
  if (observer_enabled_ && observer_ != nullptr)
    observer_->OnStatisticsEvent(value);
}

void VoEBaseImpl::OnDeviceStatus(int code) {
  CriticalSectionScoped lock(observer_lock_.get());
  if (observer_enabled_ && observer_ != nullptr)
    observer_->OnDeviceStatus(code);
}

void VoEBaseImpl::OnDevicePath(int code) {
  CriticalSectionScoped lock(observer_lock_.get());
  if (observer_enabled_ && observer_ != nullptr)
    observer_->OnDevicePath(code);
}

} // namespace webrtc
