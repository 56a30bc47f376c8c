// The call sounds: per-peer sound states, the priority between them, the sound sources of each
// state mixed into the voice engine's playout, and the speakerphone decision. Lives on "voip.w";
// only the mixing runs on the voice engine's playout thread, under the manager's lock.
#ifndef LIBVOIP_VOIP2_SOUND_MGR_IMPL_H_
#define LIBVOIP_VOIP2_SOUND_MGR_IMPL_H_

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/processing/resampler.h"
#include "audio/voice_engine/voe_media_process.h"
#include "base/critical_section_wrapper.h"
#include "base/message_handler.h"
#include "base/thread_checker.h"
#include "libvoip/voip2/managers.h"
#include "libvoip/voip2/mp3_decoder.h"
#include "libvoip/voip2/voe_wrap.h"
#include "libvoip/voip2/wav_reader.h"

namespace talk_base {
class Thread;
} // namespace talk_base

namespace voip2 {

class SoundMgrImpl : public SoundMgr,
                     public webrtc::VoEMediaProcess,
                     public talk_base::MessageHandler {
public:
  static constexpr int kStateCount = 13;
  static constexpr int kNone = 13;
  enum MessageId : uint32_t { kMsgSoundEnded = 1, kMsgPlay = 2 };

  using ResamplerFactory = std::function<std::unique_ptr<webrtc::Resampler>()>;

  SoundMgrImpl(SoundMgrObserver *observer, voip::VoEWrap *voe, talk_base::Thread *thread,
               ResamplerFactory resampler_factory);
  ~SoundMgrImpl() override;

  // SoundMgr
  void SetOutgoingMedia(bool audio, bool video) override;
  bool SetSoundFile(SoundEvent state, const std::string &path,
                    const std::vector<uint32_t> &vibration) override;
  bool SetSoundData(SoundEvent state, const void *bytes, size_t length,
                    const std::vector<uint32_t> &vibration, unsigned rate) override;
  void SetRingMutedForAll(bool muted) override;
  void SetRingMutedForPeer(const std::string &peer_id, bool muted) override;
  bool PlayDtmfTone(int tone, int duration_ms, int attenuation_db) override;
  void SetPeerSoundState(const std::string &peer_id, SoundEvent state) override;
  void UpdatePeerSoundState(const std::string &peer_id, SoundEvent state) override;
  void EndPeerSoundState(const std::string &peer_id, int end_code) override;
  void SetOsFlag(bool on) override;
  void SetDeviceFlag(bool on) override;
  void SetVideoBlockA(bool on) override;
  void SetVideoCall(bool on) override;
  void SetVideoOn(bool on) override;
  void SetSoundMode(bool speaker) override;
  void SetRouteFrozen(bool frozen) override;
  void EnableSpeakerPolicy() override;

  // webrtc::VoEMediaProcess: the mixed playout, on the playout thread.
  void Process(int channel, int type, int16_t *audio, int samples_per_channel, int sampling_rate,
               bool stereo) override;

  // talk_base::MessageHandler
  void OnMessage(talk_base::Message *message) override;

  // The state whose sound is current (kNone when none), for the tests.
  int current_state() const;

  static int EndState(int end_code);

private:
  struct Slot {
    std::shared_ptr<WavReader> reader;
    std::string path;
    std::vector<uint32_t> vibration;
  };

  void Play(int state);
  void Start(int state, bool report_end);
  void SoundEnded(int state);
  void StopCurrentLocked(bool rewind);
  int Resolve(int state) const;
  int NextState() const;
  bool AnyPeerHas(int state) const;
  bool RingSuppressed(int state) const;
  void PostEnded(int state, int delay_ms);
  void ReleaseWhenIdle();
  void DecideSpeaker(bool on);
  void Reevaluate();
  // One of the route's inputs, set on the owning thread (`caller` names the setter), then
  // the route decided again.
  void SetInput(bool &input, bool on, const char *caller);
  std::unique_ptr<WavReader> ReaderForSound(const DecodedSound &sound);

  SoundMgrObserver *const observer_;
  voip::VoEWrap *const voe_;
  talk_base::Thread *const thread_;
  const ResamplerFactory resampler_factory_;

  bool playout_taken_ = false;
  std::map<std::string, int> peers_;
  std::vector<std::string> ring_muted_peers_;
  bool ring_muted_for_all_ = false;
  bool skip_next_sound_ = false;

  const std::unique_ptr<webrtc::CriticalSectionWrapper> lock_;
  // Guarded by lock_.
  int current_ = kNone;
  bool current_muted_ = false;
  // The end of the current sound has been posted; the mixing stops reading it.
  bool end_posted_ = false;
  std::array<Slot, kStateCount> slots_;

  // Speakerphone inputs and the values of the previous evaluation.
  bool policy_ = false;
  bool os_flag_ = false, device_flag_ = false, video_block_a_ = false;
  // The route the user last chose with SetSoundMode, until an event takes the choice back.
  enum class ChosenRoute { kNone, kSpeaker, kHandset };
  ChosenRoute chosen_route_ = ChosenRoute::kNone;
  bool video_call_ = false, video_on_ = false, call_active_ = false;
  bool route_frozen_ = false;
  bool speaker_reported_ = false;
  // The last decision reported: stands in for the loudspeaker state when the voice engine
  // cannot be asked.
  bool speaker_on_ = false;
  bool prev_os_flag_ = false, prev_device_flag_ = false;
  ChosenRoute prev_chosen_route_ = ChosenRoute::kNone;
  // "voip.w", bound on first use; only the mixing runs elsewhere.
  talk_base::ThreadChecker thread_checker_{"SoundMgrImpl"};
  bool prev_video_on_ = false;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_SOUND_MGR_IMPL_H_
