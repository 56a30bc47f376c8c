// The wave back-end's speaker and microphone controls: finds the volume, mute and boost controls
// of every mixer's speaker and recording lines and drives those of the mixer that belongs to the
// selected wave device. Called from the module's callers and the microphone-level workers; the
// lock serialises opening, closing, the setters and the microphone volume read.
#ifndef AUDIO_DEVICE_WAVE_MIXER_MANAGER_H_
#define AUDIO_DEVICE_WAVE_MIXER_MANAGER_H_

#include <cstdint>
#include <memory>

#include "audio/device/audio_device_module.h"
#include "base/critical_section_wrapper.h"
#include "platform/wave/mixer_api.h"

namespace webrtc {

// The 48 kHz 16-bit PCM format in which the wave back-end and its mixer lookups open devices.
WAVEFORMATEX WavePcmFormat(uint16_t channels);

class WaveMixerManager {
public:
  static constexpr uint32_t kMaxMixers = 40;
  static constexpr uint32_t kMaxControlsPerLine = 20;
  static constexpr uint32_t kMaxSelectorItems = 20;

  explicit WaveMixerManager(int32_t id);
  ~WaveMixerManager();
  WaveMixerManager(const WaveMixerManager &) = delete;
  WaveMixerManager &operator=(const WaveMixerManager &) = delete;

  int32_t EnumerateSpeakers();
  int32_t EnumerateMicrophones();
  // By wave device index, or by device kind.
  int32_t OpenSpeaker(uint16_t index);
  int32_t OpenSpeaker(AudioDeviceModule::WindowsDeviceType kind);
  int32_t OpenMicrophone(uint16_t index);
  int32_t OpenMicrophone(AudioDeviceModule::WindowsDeviceType kind);
  int32_t CloseSpeaker();
  int32_t CloseMicrophone();
  int32_t Close();
  bool SpeakerIsInitialized() const { return output_mixer_ != nullptr; }
  bool MicrophoneIsInitialized() const { return input_mixer_ != nullptr; }

  int32_t SetSpeakerVolume(uint32_t volume);
  int32_t SpeakerVolume(uint32_t *volume) const;
  int32_t MaxSpeakerVolume(uint32_t *volume) const;
  int32_t MinSpeakerVolume(uint32_t *volume) const;
  int32_t SpeakerVolumeStepSize(uint16_t *step) const;
  int32_t SpeakerVolumeIsAvailable(bool *available) const;
  int32_t SpeakerMuteIsAvailable(bool *available) const;
  int32_t SetSpeakerMute(bool enable);
  int32_t SpeakerMute(bool *enabled) const;

  int32_t SetMicrophoneVolume(uint32_t volume);
  int32_t MicrophoneVolume(uint32_t *volume) const;
  int32_t MaxMicrophoneVolume(uint32_t *volume) const;
  int32_t MinMicrophoneVolume(uint32_t *volume) const;
  int32_t MicrophoneVolumeStepSize(uint16_t *step) const;
  int32_t MicrophoneVolumeIsAvailable(bool *available) const;
  int32_t MicrophoneMuteIsAvailable(bool *available) const;
  int32_t SetMicrophoneMute(bool enable);
  int32_t MicrophoneMute(bool *enabled) const;
  int32_t MicrophoneBoostIsAvailable(bool *available) const;
  int32_t SetMicrophoneBoost(bool enable);
  int32_t MicrophoneBoost(bool *enabled) const;

  // The source a selector control of `items` entries points at: item i set means source
  // items - 1 - i; none set means source 0.
  static bool GetSelectedMuxSource(uint32_t mixer, uint32_t control_id, uint32_t items,
                                   uint32_t *index);

private:
  struct SpeakerLine {
    uint32_t line_id = 0;
    bool valid = false;
    uint32_t volume_id = 0;
    bool volume_valid = false;
    uint32_t mute_id = 0;
    bool mute_valid = false;
  };
  struct MicrophoneLine : SpeakerLine {
    uint32_t boost_id = 0;
    bool boost_valid = false;
  };

  // Which of a line's controls are taken, and as what.
  enum class ControlUse { kSpeaker, kMicrophoneSource, kMicrophoneDestination };

  void TakeControls(uint32_t mixer, uint32_t line_id, ControlUse use, SpeakerLine *entry,
                    MicrophoneLine *microphone) const;
  bool MicrophoneFromSources(uint32_t mixer, const MIXERLINEW &destination);
  // Opens a wave device of the direction just long enough to learn its mixer's id (0 when that
  // fails).
  static uint32_t MixerOfWaveDevice(bool output, uint32_t device, bool communication);
  static uint32_t MixerOfWaveKind(bool output, AudioDeviceModule::WindowsDeviceType kind);
  static void CloseHandle(HMIXER *mixer);
  int32_t OpenSpeakerMixer(uint32_t mixer);
  int32_t OpenMicrophoneMixer(uint32_t mixer);

  enum class VolumeBound { kMaximum, kMinimum, kSteps };
  // The helpers answer -1 when that side has no open mixer (null line).
  static int32_t Bound(const SpeakerLine *line, uint32_t mixer, VolumeBound bound,
                       uint32_t *value);
  static int32_t Flag(const SpeakerLine *line, bool valid, bool *available);
  static int32_t SetSwitch(const SpeakerLine *line, uint32_t mixer, bool valid,
                           uint32_t control_id, bool on);
  static int32_t GetSwitch(const SpeakerLine *line, uint32_t mixer, bool valid,
                           uint32_t control_id, bool *on);
  static int32_t SetUnsigned(uint32_t mixer, uint32_t control_id, uint32_t value);
  static int32_t GetUnsigned(uint32_t mixer, uint32_t control_id, uint32_t *value);
  static int32_t ReadControl(uint32_t mixer, uint32_t control_id, MIXERCONTROLW *control);
  const SpeakerLine *Speaker() const;
  const MicrophoneLine *Microphone() const;

  const std::unique_ptr<CriticalSectionWrapper> lock_;
  HMIXER output_mixer_ = nullptr;
  uint32_t output_mixer_id_ = 0;
  HMIXER input_mixer_ = nullptr;
  uint32_t input_mixer_id_ = 0;
  SpeakerLine speakers_[kMaxMixers];
  MicrophoneLine microphones_[kMaxMixers];
};

} // namespace webrtc

#endif // AUDIO_DEVICE_WAVE_MIXER_MANAGER_H_
