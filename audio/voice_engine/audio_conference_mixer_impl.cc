/*
 * Each cycle of Mix takes frames from a pool, picks the participants to be heard, adds their
 * frames at half level, limits the sum and doubles it back. A frame has one holder at a time: the
 * selection returns those it drops, and Mix returns those in its three lists after adding them.
 * The WasMixed flag links the cycles: the selection reads last cycle's value to choose fades, and
 * only then does Mix write the new one. Changes to the participant lists take the same lock.
 */
#include "audio/voice_engine/audio_conference_mixer_impl.h"

#include <algorithm>
#include <new>

#include "audio/voice_engine/audio_frame_manipulator.h"
#include "audio/voice_engine/memory_pool.h"
#include "media/audio_frame.h"
#include "media/audio_frame_operations.h"

namespace webrtc {

namespace {

constexpr int kPoolSize = 50;
constexpr int kMixFrequency = 32000;

// The limiter leaves 7 dB of headroom and applies no compression gain.
constexpr int kLimiterTargetLevelDbfs = 7;
constexpr int kLimiterCompressionGainDb = 0;

// Only widens: a frame already as wide as the mix stays untouched.
void ToStereoIfNeeded(AudioFrame &frame, int channels) {
  if (frame.num_channels_ < channels)
    AudioFrameOperations::MonoToStereo(frame);
}

} // namespace

// Settings can be refused, so the mixer is built first and deleted again when Init reports
// failure. The caller owns the result.
AudioConferenceMixerImpl *
AudioConferenceMixerImpl::Create(std::unique_ptr<AudioProcessing> limiter) {
  if (!limiter)
    return nullptr;
  auto *mixer = new (std::nothrow) AudioConferenceMixerImpl(std::move(limiter));
  if (mixer != nullptr && !mixer->Init()) {
    delete mixer;
    return nullptr;
  }
  return mixer;
}

AudioConferenceMixerImpl::AudioConferenceMixerImpl(std::unique_ptr<AudioProcessing> limiter)
    : lock_(CriticalSectionWrapper::CreateCriticalSection()), limiter_(std::move(limiter)) {}

AudioConferenceMixerImpl::~AudioConferenceMixerImpl() { MemoryPool::DeleteMemoryPool(pool_); }

bool AudioConferenceMixerImpl::Init() {
  pool_ = MemoryPool::CreateMemoryPool(kPoolSize);
  if (pool_ == nullptr)
    return false;
  output_frequency_ = 16000;
  GainControl *gain = limiter_->gain_control();
  // The chain stops at the first refusal, so Enable is reached only with mode and levels in place.
  return gain != nullptr && gain->set_mode(GainControl::kFixedDigital) == 0 &&
         gain->set_config(kLimiterTargetLevelDbfs, kLimiterCompressionGainDb, true) == 0 &&
         gain->Enable(true) == 0;
}

bool AudioConferenceMixerImpl::Contains(const std::list<MixerParticipant *> &list,
                                        MixerParticipant *participant) {
  return std::find(list.begin(), list.end(), participant) != list.end();
}

int32_t AudioConferenceMixerImpl::Mix(AudioFrame *mixed_frame, uint32_t now_ms) {
  CriticalSectionScoped lock(lock_.get());
  // Set before any frame is requested, because participants are asked for this rate; 10 ms of it
  // is 32000 / 100 = 320 samples per channel.
  output_frequency_ = kMixFrequency;
  const int samples_per_cycle = output_frequency_ / 100;

  std::list<Entry> mix;
  std::list<AudioFrame *> ramp_out;
  std::list<AudioFrame *> anonymous;
  // Has to run before the flags are rewritten below, since it reads them as last cycle's result.
  UpdateToMix(now_ms, mix, ramp_out);
  GetAdditionalAudio(now_ms, anonymous);

  // A participant that is fading out is not in `mix`, so its flag drops here and it fades only
  // once.
  for (MixerParticipant *participant : mixable_) {
    participant->SetMixed(std::any_of(mix.begin(), mix.end(), [participant](const Entry &e) {
      return e.participant == participant;
    }));
  }

  // The widest frame sets the width of the mix, and narrower ones are spread to match.
  int channels = 1;
  for (const Entry &entry : mix)
    channels = std::max(channels, static_cast<int>(entry.frame->num_channels_));
  for (const AudioFrame *frame : ramp_out)
    channels = std::max(channels, static_cast<int>(frame->num_channels_));
  for (const AudioFrame *frame : anonymous)
    channels = std::max(channels, static_cast<int>(frame->num_channels_));

  // This frame with id -1 is also the result when nobody delivers audio.
  mixed_frame->UpdateFrame(-1, 0, samples_per_cycle, output_frequency_, 0, AudioFrame::kVadPassive,
                           channels);
  for (const Entry &entry : mix) {
    // The count is of registered participants, not of this cycle's frames. With two registered and
    // one speaking, the speaker is still halved here and doubled again in LimitMixedAudio.
    if (mixed_participant_count_ == 1) {
      mixed_frame->CopyFrom(*entry.frame);
    } else {
      ToStereoIfNeeded(*entry.frame, mixed_frame->num_channels_);
      // Halving makes room for the sum: two full-scale voices at 16383 each give 32766, still
      // inside 16 bits.
      mixed_frame->AddShifted(*entry.frame, 1);
    }
  }
  for (std::list<AudioFrame *> *list : {&anonymous, &ramp_out}) {
    for (AudioFrame *frame : *list) {
      ToStereoIfNeeded(*frame, mixed_frame->num_channels_);
      mixed_frame->AddShifted(*frame, 1);
    }
  }
  if (mixed_participant_count_ > 1)
    LimitMixedAudio(*mixed_frame);

  // The lists point at pool frames, so these go back only after the last read.
  for (const Entry &entry : mix)
    pool_->PushMemory(entry.frame);
  for (AudioFrame *frame : ramp_out)
    pool_->PushMemory(frame);
  for (AudioFrame *frame : anonymous)
    pool_->PushMemory(frame);
  return 0;
}

void AudioConferenceMixerImpl::LimitMixedAudio(AudioFrame &mixed) {
  if (limiter_->sample_rate_hz() != kMixFrequency &&
      limiter_->set_sample_rate_hz(kMixFrequency) != 0)
    return;
  if (limiter_->num_input_channels() != mixed.num_channels_ &&
      limiter_->set_num_channels(mixed.num_channels_, mixed.num_channels_) != 0)
    return;
  // Limiting comes before the doubling: a peak held 7 dB under full scale is about 14600, and
  // doubled about 29300, still below 32767.
  limiter_->ProcessCaptureFrame(&mixed);
  // The participants were added at half level; restore it after limiting.
  mixed.AddShifted(mixed, 0);
}

// Takes over the frame, which ends in ramp_out for Mix to return, or in the pool at once. A
// participant not heard last cycle needs no fade, as no sound is cut off.
void AudioConferenceMixerImpl::RetireFrame(AudioFrame *frame, MixerParticipant *participant,
                                           std::list<AudioFrame *> &ramp_out) {
  if (participant->WasMixed()) {
    RampOut(*frame);
    ramp_out.push_back(frame);
  } else {
    pool_->PushMemory(frame);
  }
}

void AudioConferenceMixerImpl::UpdateToMix(uint32_t now_ms, std::list<Entry> &mix,
                                           std::list<AudioFrame *> &ramp_out) {
  std::list<Entry> active;
  std::list<Entry> passive_was_mixed;
  const int count = static_cast<int>(mixable_.size());
  for (MixerParticipant *participant : mixable_) {
    AudioFrame *frame = pool_->PopMemory();
    if (frame == nullptr) {
      // No frame to ask with: this cycle mixes no selected participant.
      for (const Entry &e : active)
        pool_->PushMemory(e.frame);
      for (const Entry &e : passive_was_mixed)
        pool_->PushMemory(e.frame);
      for (AudioFrame *f : ramp_out)
        pool_->PushMemory(f);
      // `mix` is still empty here, so Mix clears the flags of all mixable participants, and those
      // picked next cycle fade in anew.
      ramp_out.clear();
      return;
    }
    participant->NewParticipantCount(count);
    if (participant->GetAudioFrame(output_frequency_, frame, now_ms) != 0) {
      pool_->PushMemory(frame);
      continue;
    }
    // Silent frames are held back until the loop has shown whether anybody speaks.
    if (frame->vad_activity_ == AudioFrame::kVadPassive) {
      if (participant->WasMixed())
        passive_was_mixed.push_back({frame, participant});
      else
        pool_->PushMemory(frame);
      continue;
    }
    if (!participant->WasMixed())
      RampIn(*frame);
    if (static_cast<int>(active.size()) < kMaximumAmountOfMixedParticipants) {
      active.push_front({frame, participant});
      continue;
    }
    // A newcomer is measured after its fade in, which leaves a steady mono frame of 320 samples
    // about 83 percent of its energy, so those already mixed have a slight advantage. The
    // comparison is strict, so on a tie the frame at hand is retired. With 100, 200 and 300 in
    // place, a steady 400 displaces the 100.
    uint64_t lowest = CalculateEnergy(*frame);
    auto quietest = active.end();
    for (auto it = active.begin(); it != active.end(); ++it) {
      const uint64_t energy = CalculateEnergy(*it->frame);
      if (energy < lowest) {
        lowest = energy;
        quietest = it;
      }
    }
    if (quietest != active.end()) {
      // Copied first, because erase destroys the list's entry.
      const Entry displaced = *quietest;
      active.erase(quietest);
      active.push_front({frame, participant});
      RetireFrame(displaced.frame, displaced.participant, ramp_out);
    } else {
      RetireFrame(frame, participant, ramp_out);
    }
  }
  // Silent participants stay in the mix only while nobody speaks.
  const bool nobody_speaks = active.empty();
  // splice empties `active`, so nobody_speaks has to be read before it.
  mix.splice(mix.end(), active);
  for (const Entry &entry : passive_was_mixed) {
    if (nobody_speaks && static_cast<int>(mix.size()) < kMaximumAmountOfMixedParticipants)
      mix.push_back(entry);
    else
      pool_->PushMemory(entry.frame);
  }
}

// These participants skip the choice by voice activity and energy and the limit of three. When the
// pool has no frame left, those gathered so far are still mixed.
void AudioConferenceMixerImpl::GetAdditionalAudio(uint32_t now_ms,
                                                  std::list<AudioFrame *> &anonymous) {
  for (MixerParticipant *participant : anonymous_) {
    AudioFrame *frame = pool_->PopMemory();
    if (frame == nullptr)
      return;
    if (participant->GetAudioFrame(output_frequency_, frame, now_ms) == 0 &&
        frame->samples_per_channel_ != 0)
      anonymous.push_back(frame);
    else
      pool_->PushMemory(frame);
  }
}

// The lists hold bare pointers, so a participant has to be taken out here before it is destroyed.
int32_t AudioConferenceMixerImpl::SetMixabilityStatus(MixerParticipant *participant, bool mixable) {
  CriticalSectionScoped lock(lock_.get());
  // An anonymous participant is first moved to mixable_, where the removal below looks for it.
  if (!mixable && Contains(anonymous_, participant)) {
    anonymous_.remove(participant);
    mixable_.push_back(participant);
  }
  if (Contains(mixable_, participant) == mixable)
    return -1;
  if (mixable)
    mixable_.push_back(participant);
  else
    mixable_.remove(participant);
  // Clears a flag left from earlier, so that a participant added again fades in from silence.
  participant->SetMixed(false);
  // At most three mixable participants count, plus the anonymous ones: five and one give 3 + 1 =
  // 4. Mix uses the number to choose between copying and limiting.
  mixed_participant_count_ =
      std::min<int>(static_cast<int>(mixable_.size()), kMaximumAmountOfMixedParticipants) +
      static_cast<int>(anonymous_.size());
  return 0;
}

int32_t AudioConferenceMixerImpl::SetAnonymousMixabilityStatus(MixerParticipant *participant,
                                                               bool anonymous) {
  CriticalSectionScoped lock(lock_.get());
  const bool is_anonymous = Contains(anonymous_, participant);
  // Asking for the state already held succeeds here, whereas SetMixabilityStatus returns -1 for
  // it.
  if (is_anonymous == anonymous)
    return 0;
  if (is_anonymous) {
    anonymous_.remove(participant);
    mixable_.push_back(participant);
    return 0;
  }
  // Only a participant made mixable first can become anonymous.
  if (!Contains(mixable_, participant))
    return -1;
  mixable_.remove(participant);
  anonymous_.push_back(participant);
  return 0;
}

} // namespace webrtc
