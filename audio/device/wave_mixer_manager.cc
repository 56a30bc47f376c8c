#include "audio/device/wave_mixer_manager.h"

#include <vector>

#include "platform/wave/wave_api.h"

namespace webrtc {
namespace {

bool IsVolume(uint32_t type) { return type == MIXERCONTROL_CONTROLTYPE_VOLUME; }
bool IsMute(uint32_t type) { return type == MIXERCONTROL_CONTROLTYPE_MUTE; }

// A line that can carry sound now.
bool Usable(const MIXERLINEW &line) {
  return !(line.fdwLine & MIXERLINE_LINEF_DISCONNECTED) && (line.fdwLine & MIXERLINE_LINEF_ACTIVE);
}

bool ReadLine(uint32_t mixer, uint32_t flags, MIXERLINEW *line) {
  line->cbStruct = sizeof *line;
  return mixerGetLineInfoW(mixer, line, MIXER_OBJECTF_MIXER | flags) == MMSYSERR_NOERROR;
}

bool ReadDestination(uint32_t mixer, uint32_t destination, MIXERLINEW *line) {
  *line = MIXERLINEW();
  line->dwDestination = destination;
  return ReadLine(mixer, MIXER_GETLINEINFOF_DESTINATION, line);
}

bool ReadSource(uint32_t mixer, uint32_t destination, uint32_t source, MIXERLINEW *line) {
  *line = MIXERLINEW();
  line->dwDestination = destination;
  line->dwSource = source;
  return ReadLine(mixer, MIXER_GETLINEINFOF_SOURCE, line);
}

// All controls of a line; lines with more controls than the tables hold are not used.
bool ReadControls(uint32_t mixer, const MIXERLINEW &line, std::vector<MIXERCONTROLW> *controls) {
  if (line.cControls == 0 || line.cControls > WaveMixerManager::kMaxControlsPerLine)
    return false;
  controls->assign(line.cControls, MIXERCONTROLW());
  MIXERLINECONTROLSW request{};
  request.dwLineID = line.dwLineID;
  request.cControls = line.cControls;
  request.pamxctrl = controls->data();
  return mixerGetLineControlsW(mixer, &request, MIXER_OBJECTF_MIXER | MIXER_GETLINECONTROLSF_ALL) ==
         MMSYSERR_NOERROR;
}

uint32_t MixerCount() { return mixerGetNumDevs(); }

uint32_t DestinationCount(uint32_t mixer) {
  MIXERCAPSW caps{};
  return mixerGetDevCapsW(mixer, &caps, sizeof caps) == MMSYSERR_NOERROR ? caps.cDestinations : 0;
}

} // namespace

WAVEFORMATEX WavePcmFormat(uint16_t channels) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = 48000;
  format.wBitsPerSample = 16;
  format.nBlockAlign = uint16_t(channels * 2);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  return format;
}

WaveMixerManager::WaveMixerManager(int32_t /*id*/)
    : lock_(CriticalSectionWrapper::CreateCriticalSection()) {}

WaveMixerManager::~WaveMixerManager() { Close(); }

void WaveMixerManager::TakeControls(uint32_t mixer, uint32_t line_id, ControlUse use,
                                    SpeakerLine *entry, MicrophoneLine *microphone) const {
  MIXERLINEW line{};
  line.cbStruct = sizeof line;
  line.dwLineID = line_id;
  std::vector<MIXERCONTROLW> controls;
  if (!ReadLine(mixer, MIXER_GETLINEINFOF_LINEID, &line) || !ReadControls(mixer, line, &controls))
    return;
  for (const MIXERCONTROLW &control : controls) {
    const uint32_t type = control.dwControlType;
    bool boost = type == MIXERCONTROL_CONTROLTYPE_ONOFF ||
                 type == MIXERCONTROL_CONTROLTYPE_LOUDNESS ||
                 (use == ControlUse::kMicrophoneDestination &&
                  type == MIXERCONTROL_CONTROLTYPE_BOOLEAN);
    if (IsVolume(type)) {
      entry->volume_id = control.dwControlID;
      entry->volume_valid = true;
    } else if (IsMute(type)) {
      entry->mute_id = control.dwControlID;
      entry->mute_valid = true;
    } else if (microphone && use != ControlUse::kSpeaker && boost) {
      microphone->boost_id = control.dwControlID;
      microphone->boost_valid = true;
    }
  }
}

int32_t WaveMixerManager::EnumerateSpeakers() {
  CriticalSectionScoped hold(lock_.get());
  const uint32_t mixers = MixerCount();
  if (mixers > kMaxMixers)
    return -1;
  for (SpeakerLine &entry : speakers_)
    entry = SpeakerLine();
  bool found = false;
  for (uint32_t mixer = 0; mixer < mixers; ++mixer) {
    const uint32_t destinations = DestinationCount(mixer);
    for (uint32_t d = 0; d < destinations; ++d) {
      MIXERLINEW line;
      if (!ReadDestination(mixer, d, &line))
        continue;
      bool speaker = line.dwComponentType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS ||
                     line.dwComponentType == MIXERLINE_COMPONENTTYPE_DST_HEADPHONES;
      if (line.cControls == 0 || line.cConnections == 0 || !Usable(line) || !speaker)
        continue;
      speakers_[mixer].line_id = line.dwLineID;
      speakers_[mixer].valid = true;
      TakeControls(mixer, line.dwLineID, ControlUse::kSpeaker, &speakers_[mixer], nullptr);
      found = true;
      break;
    }
  }
  return found ? 0 : -1;
}

// A destination without controls of its own: the microphone sources carry them.
bool WaveMixerManager::MicrophoneFromSources(uint32_t mixer, const MIXERLINEW &destination) {
  for (uint32_t s = 0; s < destination.cConnections; ++s) {
    MIXERLINEW source;
    if (ReadSource(mixer, destination.dwDestination, s, &source) &&
        source.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE && source.cControls > 0)
      TakeControls(mixer, source.dwLineID, ControlUse::kMicrophoneSource, &microphones_[mixer],
                   &microphones_[mixer]);
  }
  return true;
}

int32_t WaveMixerManager::EnumerateMicrophones() {
  CriticalSectionScoped hold(lock_.get());
  const uint32_t mixers = MixerCount();
  if (mixers > kMaxMixers)
    return -1;
  for (MicrophoneLine &entry : microphones_)
    entry = MicrophoneLine();
  bool found = false;
  for (uint32_t mixer = 0; mixer < mixers; ++mixer) {
    const uint32_t destinations = DestinationCount(mixer);
    for (uint32_t d = 0; d < destinations; ++d) {
      MIXERLINEW line;
      if (!ReadDestination(mixer, d, &line) || line.cConnections == 0 || !Usable(line) ||
          line.dwComponentType != MIXERLINE_COMPONENTTYPE_DST_WAVEIN)
        continue;
      MicrophoneLine &entry = microphones_[mixer];
      entry.line_id = line.dwLineID;
      entry.valid = true;
      found = true;
      std::vector<MIXERCONTROLW> controls;
      if (!ReadControls(mixer, line, &controls)) {
        MicrophoneFromSources(mixer, line);
        break;
      }
      if (controls.size() == 1 && controls[0].dwControlType == MIXERCONTROL_CONTROLTYPE_MUX) {
        uint32_t selected = 0;
        MIXERLINEW source;
        if (!GetSelectedMuxSource(mixer, controls[0].dwControlID, controls[0].cMultipleItems,
                                  &selected))
          break;
        if (!ReadSource(mixer, d, selected, &source) || source.cControls == 0 || !Usable(source))
          continue;
        // Whatever the selector points at is used, microphone or not.
        TakeControls(mixer, source.dwLineID, ControlUse::kMicrophoneSource, &entry, &entry);
        break;
      }
      if (line.cConnections == 1)
        TakeControls(mixer, line.dwLineID, ControlUse::kMicrophoneDestination, &entry, &entry);
      break;
    }
  }
  return found ? 0 : -1;
}

bool WaveMixerManager::GetSelectedMuxSource(uint32_t mixer, uint32_t control_id, uint32_t items,
                                            uint32_t *index) {
  if (items == 0 || items > kMaxSelectorItems)
    return false;
  std::vector<uint32_t> values(items);
  MIXERCONTROLDETAILS details{};
  details.dwControlID = control_id;
  details.cChannels = 1;
  details.cMultipleItems = items;
  details.cbDetails = sizeof(uint32_t);
  details.paDetails = values.data();
  if (mixerGetControlDetailsW(mixer, &details, MIXER_OBJECTF_MIXER |
                                                   MIXER_GETCONTROLDETAILSF_VALUE) !=
      MMSYSERR_NOERROR)
    return false;
  *index = 0;
  for (uint32_t i = 0; i < items; ++i) {
    if (values[i] > 0) {
      *index = items - 1 - i;
      break;
    }
  }
  return true;
}

uint32_t WaveMixerManager::MixerOfWaveDevice(bool output, uint32_t device, bool communication) {
  const WAVEFORMATEX format = WavePcmFormat(output ? 2 : 1);
  const uint32_t flags = communication ? WAVE_MAPPED_DEFAULT_COMMUNICATION_DEVICE : 0;
  uint32_t mixer = 0;
  if (output) {
    HWAVEOUT wave = nullptr;
    if (waveOutOpen(&wave, device, &format, 0, 0, CALLBACK_NULL | flags) != MMSYSERR_NOERROR)
      return 0;
    if (mixerGetID(reinterpret_cast<HMIXEROBJ>(wave), &mixer, MIXER_OBJECTF_HWAVEOUT) !=
        MMSYSERR_NOERROR)
      mixer = 0;
    waveOutClose(wave);
  } else {
    HWAVEIN wave = nullptr;
    if (waveInOpen(&wave, device, &format, 0, 0, CALLBACK_NULL | flags) != MMSYSERR_NOERROR)
      return 0;
    if (mixerGetID(reinterpret_cast<HMIXEROBJ>(wave), &mixer, MIXER_OBJECTF_HWAVEIN) !=
        MMSYSERR_NOERROR)
      mixer = 0;
    waveInClose(wave);
  }
  return mixer;
}

uint32_t WaveMixerManager::MixerOfWaveKind(bool output, AudioDeviceModule::WindowsDeviceType kind) {
  bool communication = false;
  if (kind == AudioDeviceModule::kDefaultCommunicationDevice) {
    const WAVEFORMATEX format = WavePcmFormat(output ? 2 : 1);
    const uint32_t query = WAVE_MAPPED_DEFAULT_COMMUNICATION_DEVICE | WAVE_FORMAT_QUERY;
    MMRESULT answer = output ? waveOutOpen(nullptr, WAVE_MAPPER, &format, 0, 0, query)
                             : waveInOpen(nullptr, WAVE_MAPPER, &format, 0, 0, query);
    communication = answer == MMSYSERR_NOERROR;
  }
  return MixerOfWaveDevice(output, WAVE_MAPPER, communication);
}

int32_t WaveMixerManager::OpenSpeakerMixer(uint32_t mixer) {
  if (mixer >= kMaxMixers || !speakers_[mixer].valid)
    return -1;
  HMIXER opened = nullptr;
  if (mixerOpen(&opened, mixer, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR)
    return -1;
  output_mixer_ = opened;
  output_mixer_id_ = mixer;
  return 0;
}

int32_t WaveMixerManager::OpenMicrophoneMixer(uint32_t mixer) {
  if (mixer >= kMaxMixers || !microphones_[mixer].valid)
    return -1;
  HMIXER opened = nullptr;
  if (mixerOpen(&opened, mixer, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR)
    return -1;
  input_mixer_ = opened;
  input_mixer_id_ = mixer;
  return 0;
}

int32_t WaveMixerManager::OpenSpeaker(uint16_t index) {
  CriticalSectionScoped hold(lock_.get());
  CloseHandle(&output_mixer_);
  return OpenSpeakerMixer(MixerOfWaveDevice(true, index, false));
}

int32_t WaveMixerManager::OpenSpeaker(AudioDeviceModule::WindowsDeviceType kind) {
  CriticalSectionScoped hold(lock_.get());
  CloseHandle(&output_mixer_);
  if (kind != AudioDeviceModule::kDefaultCommunicationDevice &&
      kind != AudioDeviceModule::kDefaultDevice)
    return -1;
  return OpenSpeakerMixer(MixerOfWaveKind(true, kind));
}

int32_t WaveMixerManager::OpenMicrophone(uint16_t index) {
  CriticalSectionScoped hold(lock_.get());
  CloseHandle(&input_mixer_);
  return OpenMicrophoneMixer(MixerOfWaveDevice(false, index, false));
}

int32_t WaveMixerManager::OpenMicrophone(AudioDeviceModule::WindowsDeviceType kind) {
  CriticalSectionScoped hold(lock_.get());
  CloseHandle(&input_mixer_);
  if (kind != AudioDeviceModule::kDefaultCommunicationDevice &&
      kind != AudioDeviceModule::kDefaultDevice)
    return -1;
  return OpenMicrophoneMixer(MixerOfWaveKind(false, kind));
}

int32_t WaveMixerManager::CloseSpeaker() {
  CriticalSectionScoped hold(lock_.get());
  if (!output_mixer_)
    return -1;
  speakers_[output_mixer_id_] = SpeakerLine();
  mixerClose(output_mixer_);
  output_mixer_ = nullptr;
  return 0;
}

int32_t WaveMixerManager::CloseMicrophone() {
  CriticalSectionScoped hold(lock_.get());
  if (!input_mixer_)
    return -1;
  microphones_[input_mixer_id_] = MicrophoneLine();
  mixerClose(input_mixer_);
  input_mixer_ = nullptr;
  return 0;
}

// Closes a mixer but keeps what the last enumeration found for it.
void WaveMixerManager::CloseHandle(HMIXER *mixer) {
  if (*mixer)
    mixerClose(*mixer);
  *mixer = nullptr;
}

int32_t WaveMixerManager::Close() {
  CriticalSectionScoped hold(lock_.get());
  CloseHandle(&output_mixer_);
  CloseHandle(&input_mixer_);
  return 0;
}

const WaveMixerManager::SpeakerLine *WaveMixerManager::Speaker() const {
  return output_mixer_ ? &speakers_[output_mixer_id_] : nullptr;
}

const WaveMixerManager::MicrophoneLine *WaveMixerManager::Microphone() const {
  return input_mixer_ ? &microphones_[input_mixer_id_] : nullptr;
}

int32_t WaveMixerManager::SetUnsigned(uint32_t mixer, uint32_t control_id, uint32_t value) {
  MIXERCONTROLDETAILS details{control_id, 1, 0, sizeof value, &value};
  return mixerSetControlDetails(mixer, &details,
                                MIXER_OBJECTF_MIXER | MIXER_SETCONTROLDETAILSF_VALUE) ==
                 MMSYSERR_NOERROR
             ? 0
             : -1;
}

int32_t WaveMixerManager::GetUnsigned(uint32_t mixer, uint32_t control_id, uint32_t *value) {
  MIXERCONTROLDETAILS details{control_id, 1, 0, sizeof *value, value};
  return mixerGetControlDetailsW(mixer, &details,
                                 MIXER_OBJECTF_MIXER | MIXER_GETCONTROLDETAILSF_VALUE) ==
                 MMSYSERR_NOERROR
             ? 0
             : -1;
}

int32_t WaveMixerManager::ReadControl(uint32_t mixer, uint32_t control_id,
                                      MIXERCONTROLW *control) {
  MIXERLINECONTROLSW request{};
  request.dwControlID = control_id;
  request.cControls = 1;
  request.pamxctrl = control;
  return mixerGetLineControlsW(mixer, &request,
                               MIXER_OBJECTF_MIXER | MIXER_GETLINECONTROLSF_ONEBYID) ==
                 MMSYSERR_NOERROR
             ? 0
             : -1;
}

int32_t WaveMixerManager::Bound(const SpeakerLine *line, uint32_t mixer, VolumeBound bound,
                                uint32_t *value) {
  MIXERCONTROLW control;
  if (!line || ReadControl(mixer, line->volume_id, &control) != 0)
    return -1;
  *value = bound == VolumeBound::kMaximum   ? control.Bounds.dwMaximum
           : bound == VolumeBound::kMinimum ? control.Bounds.dwMinimum
                                            : control.Metrics.cSteps;
  return 0;
}

int32_t WaveMixerManager::Flag(const SpeakerLine *line, bool valid, bool *available) {
  if (!line)
    return -1;
  *available = valid;
  return 0;
}

int32_t WaveMixerManager::SetSwitch(const SpeakerLine *line, uint32_t mixer, bool valid,
                                    uint32_t control_id, bool on) {
  if (!line || !valid)
    return -1;
  return SetUnsigned(mixer, control_id, on ? 1 : 0);
}

int32_t WaveMixerManager::GetSwitch(const SpeakerLine *line, uint32_t mixer, bool valid,
                                    uint32_t control_id, bool *on) {
  uint32_t value = 0;
  if (!line || !valid || GetUnsigned(mixer, control_id, &value) != 0)
    return -1;
  *on = value != 0;
  return 0;
}

int32_t WaveMixerManager::SetSpeakerVolume(uint32_t volume) {
  CriticalSectionScoped hold(lock_.get());
  const SpeakerLine *line = Speaker();
  return line ? SetUnsigned(output_mixer_id_, line->volume_id, volume) : -1;
}

int32_t WaveMixerManager::SpeakerVolume(uint32_t *volume) const {
  const SpeakerLine *line = Speaker();
  return line ? GetUnsigned(output_mixer_id_, line->volume_id, volume) : -1;
}

int32_t WaveMixerManager::MaxSpeakerVolume(uint32_t *volume) const {
  return Bound(Speaker(), output_mixer_id_, VolumeBound::kMaximum, volume);
}

int32_t WaveMixerManager::MinSpeakerVolume(uint32_t *volume) const {
  return Bound(Speaker(), output_mixer_id_, VolumeBound::kMinimum, volume);
}

int32_t WaveMixerManager::SpeakerVolumeStepSize(uint16_t *step) const {
  uint32_t steps = 0;
  if (Bound(Speaker(), output_mixer_id_, VolumeBound::kSteps, &steps) != 0)
    return -1;
  *step = uint16_t(steps);
  return 0;
}

int32_t WaveMixerManager::SpeakerVolumeIsAvailable(bool *available) const {
  const SpeakerLine *line = Speaker();
  return Flag(line, line && line->volume_valid, available);
}

int32_t WaveMixerManager::SpeakerMuteIsAvailable(bool *available) const {
  const SpeakerLine *line = Speaker();
  return Flag(line, line && line->mute_valid, available);
}

int32_t WaveMixerManager::SetSpeakerMute(bool enable) {
  CriticalSectionScoped hold(lock_.get());
  const SpeakerLine *line = Speaker();
  return SetSwitch(line, output_mixer_id_, line && line->mute_valid, line ? line->mute_id : 0,
                   enable);
}

int32_t WaveMixerManager::SpeakerMute(bool *enabled) const {
  const SpeakerLine *line = Speaker();
  return GetSwitch(line, output_mixer_id_, line && line->mute_valid, line ? line->mute_id : 0,
                   enabled);
}

int32_t WaveMixerManager::SetMicrophoneVolume(uint32_t volume) {
  CriticalSectionScoped hold(lock_.get());
  const MicrophoneLine *line = Microphone();
  return line ? SetUnsigned(input_mixer_id_, line->volume_id, volume) : -1;
}

int32_t WaveMixerManager::MicrophoneVolume(uint32_t *volume) const {
  CriticalSectionScoped hold(lock_.get());
  const MicrophoneLine *line = Microphone();
  return line ? GetUnsigned(input_mixer_id_, line->volume_id, volume) : -1;
}

int32_t WaveMixerManager::MaxMicrophoneVolume(uint32_t *volume) const {
  return Bound(Microphone(), input_mixer_id_, VolumeBound::kMaximum, volume);
}

int32_t WaveMixerManager::MinMicrophoneVolume(uint32_t *volume) const {
  return Bound(Microphone(), input_mixer_id_, VolumeBound::kMinimum, volume);
}

int32_t WaveMixerManager::MicrophoneVolumeStepSize(uint16_t *step) const {
  uint32_t steps = 0;
  if (Bound(Microphone(), input_mixer_id_, VolumeBound::kSteps, &steps) != 0)
    return -1;
  *step = uint16_t(steps);
  return 0;
}

int32_t WaveMixerManager::MicrophoneVolumeIsAvailable(bool *available) const {
  const MicrophoneLine *line = Microphone();
  return Flag(line, line && line->volume_valid, available);
}

int32_t WaveMixerManager::MicrophoneMuteIsAvailable(bool *available) const {
  const MicrophoneLine *line = Microphone();
  return Flag(line, line && line->mute_valid, available);
}

int32_t WaveMixerManager::SetMicrophoneMute(bool enable) {
  CriticalSectionScoped hold(lock_.get());
  const MicrophoneLine *line = Microphone();
  return SetSwitch(line, input_mixer_id_, line && line->mute_valid, line ? line->mute_id : 0,
                   enable);
}

int32_t WaveMixerManager::MicrophoneMute(bool *enabled) const {
  const MicrophoneLine *line = Microphone();
  return GetSwitch(line, input_mixer_id_, line && line->mute_valid, line ? line->mute_id : 0,
                   enabled);
}

int32_t WaveMixerManager::MicrophoneBoostIsAvailable(bool *available) const {
  const MicrophoneLine *line = Microphone();
  return Flag(line, line && line->boost_valid, available);
}

int32_t WaveMixerManager::SetMicrophoneBoost(bool enable) {
  CriticalSectionScoped hold(lock_.get());
  const MicrophoneLine *line = Microphone();
  return SetSwitch(line, input_mixer_id_, line && line->boost_valid, line ? line->boost_id : 0,
                   enable);
}

int32_t WaveMixerManager::MicrophoneBoost(bool *enabled) const {
  const MicrophoneLine *line = Microphone();
  return GetSwitch(line, input_mixer_id_, line && line->boost_valid, line ? line->boost_id : 0,
                   enabled);
}

} // namespace webrtc
