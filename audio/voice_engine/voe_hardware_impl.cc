/*
 * Controls the sound devices by passing calls to the audio device module in the shared engine
 * state and turning its failures into engine error codes. Most methods begin with an
 * initialisation check that also proves the module exists. Device selection and the start and stop
 * calls hold the API lock, so a stop, change and restart runs as one step. The layer setting works
 * the other way round: it is accepted only before Init and is merely stored.
 */
#include "audio/voice_engine/voe_hardware_impl.h"

#include <cstring>

#include "audio/voice_engine/voe_errors.h"

namespace webrtc {

namespace {

// Setting a layer accepts 0 to 7, but reading one back knows only 0 to 4. Layer 6 can therefore be
// chosen, yet GetAudioDeviceLayer treats it as unknown.
constexpr int kMaxDeviceLayer = 7;
constexpr int kMaxKnownLayer = 4;

} // namespace

// The CPU reader can be null. The object is still usable then, and GetSystemCPULoad reports the
// lack as an unsupported function.
VoEHardwareImpl::VoEHardwareImpl(voe::SharedData &shared)
    : shared_(shared), cpu_(CpuWrapper::CreateCpu()) {
  // The first reading covers no interval.
  if (cpu_)
    cpu_->CpuUsage();
}

int VoEHardwareImpl::Release() { return shared_.ReleaseInterface(references_); }

// A true result is what allows the callers to dereference the device module. An engine initialised
// without devices fails here with the same code as one that was not initialised.
bool VoEHardwareImpl::CheckInitialized() {
  // Initialised engines always have a device module unless Init was told to do without one.
  if (shared_.statistics.Initialized() && shared_.audio_device)
    return true;
  shared_.statistics.SetLastError(VE_NOT_INITED, kTraceError, nullptr);
  return false;
}

// A negative count from the module becomes a count of 0 and a result of -1, with no error code
// recorded.
int VoEHardwareImpl::RecordingDeviceCount(int &count) {
  if (!CheckInitialized())
    return -1;
  const int16_t devices = shared_.audio_device->RecordingDevices();
  count = devices < 0 ? 0 : devices;
  return devices < 0 ? -1 : 0;
}

int VoEHardwareImpl::PlayoutDeviceCount(int &count) {
  if (!CheckInitialized())
    return -1;
  const int16_t devices = shared_.audio_device->PlayoutDevices();
  count = devices < 0 ? 0 : devices;
  return devices < 0 ? -1 : 0;
}

int VoEHardwareImpl::GetRecordingDeviceName(int index, char name[kNameSize], char guid[kNameSize]) {
  if (!CheckInitialized())
    return -1;
  // The sign is tested before the cast, because -1 would turn into 65535 as a 16-bit index.
  if (index < 0 ||
      shared_.audio_device->RecordingDeviceName(static_cast<uint16_t>(index), name, guid) != 0) {
    shared_.statistics.SetLastError(VE_CANNOT_RETRIEVE_DEVICE_NAME, kTraceError,
                                    "GetRecordingDeviceName() failed to get device name");
    return -1;
  }
  return 0;
}

int VoEHardwareImpl::GetPlayoutDeviceName(int index, char name[kNameSize], char guid[kNameSize]) {
  if (!CheckInitialized())
    return -1;
  if (index < 0 ||
      shared_.audio_device->PlayoutDeviceName(static_cast<uint16_t>(index), name, guid) != 0) {
    shared_.statistics.SetLastError(VE_CANNOT_RETRIEVE_DEVICE_NAME, kTraceError,
                                    "GetPlayoutDeviceName() failed to get device name");
    return -1;
  }
  return 0;
}

int VoEHardwareImpl::RecordingIsAvailable(bool &available) {
  if (!CheckInitialized())
    return -1;
  if (shared_.audio_device->RecordingIsAvailable(&available) != 0) {
    shared_.statistics.SetLastError(VE_REC_UNDEFINED_SC_ERR, kTraceError, "  Audio Device error");
    return -1;
  }
  return 0;
}

int VoEHardwareImpl::PlayoutIsAvailable(bool &available) {
  if (!CheckInitialized())
    return -1;
  if (shared_.audio_device->PlayoutIsAvailable(&available) != 0) {
    shared_.statistics.SetLastError(VE_PLAY_UNDEFINED_SC_ERR, kTraceError, "  Audio Device error");
    return -1;
  }
  return 0;
}

// Negative indexes name a kind of device (-1, -2) and go to the module's kind setters unchanged;
// others are plain list positions. The caller must have passed CheckInitialized.
int VoEHardwareImpl::SelectDevice(int index, bool playout) {
  AudioDeviceModule &adm = *shared_.audio_device;
  if (index < 0)
    return playout ? adm.SetPlayoutDeviceKind(index) : adm.SetRecordingDeviceKind(index);
  return playout ? adm.SetPlayoutDevice(static_cast<uint16_t>(index))
                 : adm.SetRecordingDevice(static_cast<uint16_t>(index));
}

int VoEHardwareImpl::SetRecordingDevice(int index, int recording_channel) {
  CriticalSectionScoped lock(shared_.api_lock.get());
  if (!CheckInitialized())
    return -1;
  AudioDeviceModule &adm = *shared_.audio_device;
  voe::Statistics &stats = shared_.statistics;
  // Remembered before the stop, since it decides at the end whether recording is started again.
  const bool was_recording = adm.Recording();
  if (was_recording && adm.StopRecording() == -1) {
    stats.SetLastError(VE_AUDIO_DEVICE_MODULE_ERROR, kTraceError,
                       "SetRecordingDevice() unable to stop recording");
    return -1;
  }
  if (recording_channel < 0 || recording_channel > 2) {
    stats.SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                       "SetRecordingDevice() unknown recording channel");
    return -1;
  }
  adm.SetRecordingChannel(recording_channel);
  if (SelectDevice(index, false) != 0) {
    stats.SetLastError(VE_AUDIO_DEVICE_MODULE_ERROR, kTraceError,
                       "SetRecordingDevice() unable to set the recording device");
    return -1;
  }
  // A microphone that cannot be opened is only a warning: the selection goes on and can still
  // return 0 with this code recorded.
  if (adm.InitMicrophone() == -1)
    stats.SetLastError(VE_MIC_VOL_ERROR, kTraceWarning,
                       "SetRecordingDevice() cannot access microphone");
  bool stereo = false;
  if (adm.StereoRecordingIsAvailable(&stereo) != 0) {
    // Set again because a failed query may have written to the flag; the device then falls back to
    // mono.
    stereo = false;
    stats.SetLastError(VE_SOUNDCARD_ERROR, kTraceWarning,
                       "StereoRecordingIsAvailable() failed to query stereo recording");
  }
  if (adm.SetStereoRecording(stereo) != 0)
    stats.SetLastError(VE_SOUNDCARD_ERROR, kTraceWarning,
                       "SetRecordingDevice() failed to set mono recording mode");
  // A device that was idle before the change stays idle.
  if (!was_recording)
    return 0;
  // Recording starts only if its initialisation succeeded. A failure of either gives -1 without a
  // code recorded here.
  return adm.InitRecording() == 0 && adm.StartRecording() == 0 ? 0 : -1;
}

// Follows the same stop, select and restart order as SetRecordingDevice. If the module refuses the
// index, the method returns before the restart, so playout that ran before is left stopped.
int VoEHardwareImpl::SetPlayoutDevice(int index) {
  CriticalSectionScoped lock(shared_.api_lock.get());
  if (!CheckInitialized())
    return -1;
  AudioDeviceModule &adm = *shared_.audio_device;
  voe::Statistics &stats = shared_.statistics;
  const bool was_playing = adm.Playing();
  if (was_playing && adm.StopPlayout() == -1) {
    stats.SetLastError(VE_AUDIO_DEVICE_MODULE_ERROR, kTraceError,
                       "SetPlayoutDevice() unable to stop playout");
    return -1;
  }
  if (SelectDevice(index, true) != 0) {
    stats.SetLastError(VE_SOUNDCARD_ERROR, kTraceError,
                       "SetPlayoutDevice() unable to set the playout device");
    return -1;
  }
  if (adm.InitSpeaker() == -1)
    stats.SetLastError(VE_SPEAKER_VOL_ERROR, kTraceWarning,
                       "SetPlayoutDevice() cannot access speaker");
  bool stereo = false;
  // Unlike the recording side, a failed stereo query records nothing and simply means mono.
  if (adm.StereoPlayoutIsAvailable(&stereo) != 0)
    stereo = false;
  if (adm.SetStereoPlayout(stereo) != 0)
    stats.SetLastError(VE_SOUNDCARD_ERROR, kTraceWarning,
                       "SetPlayoutDevice() failed to set stereo playout mode");
  if (!was_playing)
    return 0;
  return adm.InitPlayout() == 0 && adm.StartPlayout() == 0 ? 0 : -1;
}

int VoEHardwareImpl::StartPlayout() {
  CriticalSectionScoped lock(shared_.api_lock.get());
  if (!CheckInitialized())
    return -1;
  AudioDeviceModule &adm = *shared_.audio_device;
  // Starting twice is a success and leaves the running playout alone.
  if (adm.Playing())
    return 0;
  return adm.InitPlayout() == 0 && adm.StartPlayout() == 0 ? 0 : -1;
}

int VoEHardwareImpl::stopPlayout() {
  CriticalSectionScoped lock(shared_.api_lock.get());
  if (!CheckInitialized())
    return -1;
  if (shared_.audio_device->StopPlayout() != 0) {
    shared_.statistics.SetLastError(VE_STOP_RECORDING_FAILED, kTraceError,
                                    "stopPlayout() failed to stop playout");
    return -1;
  }
  return 0;
}

int VoEHardwareImpl::StartRecording() {
  CriticalSectionScoped lock(shared_.api_lock.get());
  if (!CheckInitialized())
    return -1;
  AudioDeviceModule &adm = *shared_.audio_device;
  if (adm.Recording())
    return 0;
  return adm.InitRecording() == 0 && adm.StartRecording() == 0 ? 0 : -1;
}

int VoEHardwareImpl::stopRecording() {
  CriticalSectionScoped lock(shared_.api_lock.get());
  if (!CheckInitialized())
    return -1;
  if (shared_.audio_device->StopRecording() != 0) {
    shared_.statistics.SetLastError(VE_STOP_RECORDING_FAILED, kTraceError, nullptr);
    return -1;
  }
  return 0;
}

int VoEHardwareImpl::SetAudioDeviceLayer(int layer) {
  // The reverse of CheckInitialized: the layer may change only while the engine is not yet
  // initialised.
  if (shared_.statistics.Initialized()) {
    shared_.statistics.SetLastError(VE_ALREADY_INITED, kTraceError, nullptr);
    return -1;
  }
  if (layer < 0 || layer > kMaxDeviceLayer) {
    shared_.statistics.SetLastError(VE_INVALID_ARGUMENT, kTraceError, "  invalid audio layer");
    return -1;
  }
  shared_.audio_device_layer = layer;
  return 0;
}

int VoEHardwareImpl::GetAudioDeviceLayer(int &layer) {
  // Without a device module, as before Init, the stored setting is the answer; with one, the
  // module's active layer replaces it.
  int active = shared_.audio_device_layer;
  if (shared_.audio_device && shared_.audio_device->ActiveAudioLayer(&active) != 0) {
    shared_.statistics.SetLastError(VE_UNDEFINED_SC_ERR, kTraceError, "  Audio Device error");
    return -1;
  }
  // An unknown layer still returns 0, but records a code and leaves `layer` unwritten. With a
  // module reporting 6, a caller's 42 stays 42.
  if (active < 0 || active > kMaxKnownLayer) {
    shared_.statistics.SetLastError(VE_UNDEFINED_SC_ERR, kTraceError, "  unknown audio layer");
    return 0;
  }
  layer = active;
  return 0;
}

int VoEHardwareImpl::GetCPULoad(int &load) {
  if (!CheckInitialized())
    return -1;
  // Read into a local, so a failed query leaves the caller's value as it was.
  uint16_t value = 0;
  if (shared_.audio_device->CPULoad(&value) != 0) {
    shared_.statistics.SetLastError(VE_CPU_INFO_ERROR, kTraceError,
                                    "  error getting system CPU load");
    return -1;
  }
  load = value;
  return 0;
}

// Takes the load from the CPU reader, where GetCPULoad asks the device module. The constructor has
// already made one reading, so the first call here has an interval to cover.
int VoEHardwareImpl::GetSystemCPULoad(int &load) {
  if (!CheckInitialized())
    return -1;
  if (!cpu_) {
    shared_.statistics.SetLastError(VE_FUNC_NOT_SUPPORTED, kTraceError,
                                    "  no support for getting system CPU load");
    return -1;
  }
  const int32_t reading = cpu_->CpuUsage();
  if (reading < 0) {
    shared_.statistics.SetLastError(VE_CPU_INFO_ERROR, kTraceError,
                                    "  error getting system CPU load");
    return -1;
  }
  load = reading;
  return 0;
}

int VoEHardwareImpl::ResetAudioDevice() {
  if (!CheckInitialized())
    return -1;
  shared_.statistics.SetLastError(VE_FUNC_NOT_SUPPORTED, kTraceError,
                                  "  no support for resetting sound device");
  return -1;
}

int VoEHardwareImpl::SetLoudspeakerStatus2(bool) {
  if (!CheckInitialized())
    return -1;
  shared_.statistics.SetLastError(VE_FUNC_NOT_SUPPORTED, kTraceError,
                                  "  no support for setting loudspeaker status");
  return -1;
}

// Answers without asking for Init, so an uninitialised engine reports the unsupported function and
// not the missing Init.
int VoEHardwareImpl::SetLoudspeakerStatus(bool) {
  shared_.statistics.SetLastError(VE_FUNC_NOT_SUPPORTED, kTraceError,
                                  "  no support for setting loudspeaker status");
  return -1;
}

// Returns 0 although nothing is set; the unsupported function shows only in the recorded code.
int VoEHardwareImpl::SetAudioModeControl(int) {
  shared_.statistics.SetLastError(VE_FUNC_NOT_SUPPORTED, kTraceError,
                                  "  no support for setting audio mode control");
  return 0;
}

int VoEHardwareImpl::SetRecordingDeviceLocation(int) {
  shared_.statistics.SetLastError(VE_FUNC_NOT_SUPPORTED, kTraceError,
                                  "  no support for setting recording device location");
  return 0;
}

int VoEHardwareImpl::EnableBuiltInAec(bool enable) {
  if (!CheckInitialized())
    return -1;
  // The module's result goes back unchanged, and a refusal records no engine error.
  return shared_.audio_device->EnableBuiltInAEC(enable);
}

bool VoEHardwareImpl::BuiltInAecEnabled() {
  if (!CheckInitialized())
    return false;
  return shared_.audio_device->BuiltInAECIsEnabled();
}

} // namespace webrtc
