// The mixer of the voice channels' decoded audio into one 10 ms playout frame, and the
// participant interface every channel implements. Mix runs on the playout thread; mixability
// changes come from the engine threads.
#ifndef AUDIO_VOICE_ENGINE_AUDIO_CONFERENCE_MIXER_H_
#define AUDIO_VOICE_ENGINE_AUDIO_CONFERENCE_MIXER_H_

#include <cstdint>

namespace webrtc {

class AudioFrame;

class MixerParticipant {
public:
  // 0 with a frame at `frequency`, or -1 when the participant has nothing this cycle.
  virtual int32_t GetAudioFrame(int frequency, AudioFrame *frame, uint32_t now_ms) = 0;
  // The number of mixable participants, told before every frame request.
  virtual void NewParticipantCount(int count) = 0;
  virtual ~MixerParticipant() = default;

  // Whether the participant was part of the last mix; kept by the mixer.
  bool WasMixed() const { return mixed_; }
  void SetMixed(bool mixed) { mixed_ = mixed; }

private:
  bool mixed_ = false;
};

class AudioConferenceMixer {
public:
  virtual ~AudioConferenceMixer() = default;
  virtual int32_t Mix(AudioFrame *mixed_frame, uint32_t now_ms) = 0;
  // 0 when the state changed, -1 when the participant already had it.
  virtual int32_t SetMixabilityStatus(MixerParticipant *participant, bool mixable) = 0;
  virtual int32_t SetAnonymousMixabilityStatus(MixerParticipant *participant, bool anonymous) = 0;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_AUDIO_CONFERENCE_MIXER_H_
