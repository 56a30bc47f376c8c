// The playout side of the voice engine: mixes the channels through the conference mixer, meters
// the mix, adds local DTMF tones, runs the outside hook, hands the mix to near-end processing as
// the far-end signal and converts it to the device's format. MixActiveChannels and
// GetMixedAudio run on the playout thread; the rest comes from the engine threads.
#ifndef AUDIO_VOICE_ENGINE_OUTPUT_MIXER_H_
#define AUDIO_VOICE_ENGINE_OUTPUT_MIXER_H_

#include <memory>

#include "audio/voice_engine/audio_conference_mixer.h"
#include "audio/voice_engine/audio_level.h"
#include "audio/voice_engine/dtmf_inband.h"
#include "audio/voice_engine/media_module_factory.h"
#include "audio/voice_engine/voe_media_process.h"
#include "base/critical_section_wrapper.h"
#include "media/audio_frame.h"

namespace webrtc {
namespace voe {

class OutputMixer {
public:
  // Null when the conference mixer or the resampler cannot be made: nothing may mix without.
  static OutputMixer *Create(MediaModuleFactory &modules);
  virtual ~OutputMixer();

  void SetAudioProcessingModule(AudioProcessing *far_end_analysis);
  // The far-end analysis result (0 without an analysis module).
  int32_t MixActiveChannels(uint32_t now_ms);
  int32_t GetMixedAudio(int desired_frequency, int channels, AudioFrame *frame);
  // -1, leaving a running tone alone, for an event above 15 or an attenuation outside 0..36.
  int PlayDtmfTone(uint8_t event_code, int length_ms, int attenuation_db);
  void RegisterExternalMediaProcessing(VoEMediaProcess *process);
  void DeRegisterExternalMediaProcessing();
  int32_t SetMixabilityStatus(MixerParticipant *participant, bool mixable);
  int32_t SetAnonymousMixabilityStatus(MixerParticipant *participant, bool anonymous);

  uint32_t GetSpeechOutputLevel() const { return level_.Level(); }
  uint32_t GetSpeechOutputLevelFullRange() const { return level_.LevelFullRange(); }
  const AudioLevel &Level() const { return level_; }
  void ClearLevel() { level_.Clear(); }

private:
  OutputMixer(std::unique_ptr<AudioConferenceMixer> mixer, std::unique_ptr<Resampler> resampler,
              std::unique_ptr<RmsLevelEstimator> rms);
  void InsertInbandDtmfTone();

  AudioProcessing *far_end_analysis_ = nullptr;
  const std::unique_ptr<CriticalSectionWrapper> hook_lock_;
  const std::unique_ptr<AudioConferenceMixer> mixer_;
  AudioFrame mixed_frame_;
  const std::unique_ptr<Resampler> resampler_;
  AudioLevel level_;
  DtmfInband tone_;
  VoEMediaProcess *hook_ = nullptr;
  bool hook_enabled_ = false;
};

} // namespace voe
} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_OUTPUT_MIXER_H_
