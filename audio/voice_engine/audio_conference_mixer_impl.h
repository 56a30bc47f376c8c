// The conference mixer: at most three participants chosen by voice activity and energy, fades
// over 80 samples when one enters or leaves the mix, anonymous participants always added, and a
// fixed-digital limiter on the sum. Every operation holds the mixer lock; Mix runs on the
// playout thread and calls the participants inside it.
#ifndef AUDIO_VOICE_ENGINE_AUDIO_CONFERENCE_MIXER_IMPL_H_
#define AUDIO_VOICE_ENGINE_AUDIO_CONFERENCE_MIXER_IMPL_H_

#include <list>
#include <memory>

#include "audio/processing/audio_processing.h"
#include "audio/voice_engine/audio_conference_mixer.h"
#include "base/critical_section_wrapper.h"

namespace webrtc {

class MemoryPool;

class AudioConferenceMixerImpl : public AudioConferenceMixer {
public:
  static constexpr int kMaximumAmountOfMixedParticipants = 3;

  // Null when the limiter is missing or refuses its settings, or the frame pool cannot be made.
  static AudioConferenceMixerImpl *Create(std::unique_ptr<AudioProcessing> limiter);
  ~AudioConferenceMixerImpl() override;

  int32_t Mix(AudioFrame *mixed_frame, uint32_t now_ms) override;
  int32_t SetMixabilityStatus(MixerParticipant *participant, bool mixable) override;
  int32_t SetAnonymousMixabilityStatus(MixerParticipant *participant, bool anonymous) override;

private:
  struct Entry {
    AudioFrame *frame;
    MixerParticipant *participant;
  };

  explicit AudioConferenceMixerImpl(std::unique_ptr<AudioProcessing> limiter);
  bool Init();
  // Fills the mix list (frames to mix at full weight) and the ramp-out list.
  void UpdateToMix(uint32_t now_ms, std::list<Entry> &mix, std::list<AudioFrame *> &ramp_out);
  void GetAdditionalAudio(uint32_t now_ms, std::list<AudioFrame *> &anonymous);
  // The displaced or quietest frame: faded out when its participant was heard last cycle.
  void RetireFrame(AudioFrame *frame, MixerParticipant *participant,
                   std::list<AudioFrame *> &ramp_out);
  void LimitMixedAudio(AudioFrame &mixed);
  static bool Contains(const std::list<MixerParticipant *> &list, MixerParticipant *participant);

  const std::unique_ptr<CriticalSectionWrapper> lock_;
  int output_frequency_ = 16000;
  MemoryPool *pool_ = nullptr;
  std::list<MixerParticipant *> mixable_;
  std::list<MixerParticipant *> anonymous_;
  int mixed_participant_count_ = 0;
  const std::unique_ptr<AudioProcessing> limiter_;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_AUDIO_CONFERENCE_MIXER_IMPL_H_
