/*
 * Keeps one sound state per peer, plays the sound that wins, and decides whether the speakerphone
 * is on. State changes go through Play and Start, which set the current slot; Process mixes that
 * slot into the playout and posts a message when it ends. SoundEnded then repeats the sound, moves
 * to the next state still held by a peer, or releases the playout once no peer is left. The
 * speaker side is separate: setters store an input and Reevaluate compares it with the previous
 * values. The lock guards the slots and the current sound, which the playout thread shares.
 */
#include "libvoip/voip2/sound_mgr_impl.h"

#include <algorithm>
#include <numeric>

#include "base/thread.h"
#include "libvoip/voip2/mp3_decoder.h"
#include "libvoip/voip2/sound_priority.h"

namespace voip2 {
namespace {

constexpr int kChannelAll = -1;

struct StateData : talk_base::MessageData {
  explicit StateData(int state) : state(state) {}
  int state;
};

// States 0, 4 and 8 to 12 play out once begun: Play will not replace them. kNone is 13 and would
// pass this test too, so callers must rule it out first.
bool IsOneShot(int state) { return state == 0 || state == 4 || state >= 8; }

} // namespace

SoundMgrImpl::SoundMgrImpl(SoundMgrObserver *observer, voip::VoEWrap *voe,
                           talk_base::Thread *thread, ResamplerFactory resampler_factory)
    : observer_(observer), voe_(voe), thread_(thread),
      resampler_factory_(std::move(resampler_factory)),
      lock_(webrtc::CriticalSectionWrapper::CreateCriticalSection()) {
  // Process may be called from here on, so this comes after all members, the lock included, have
  // been built.
  voe_->RegisterExternalMediaProcessing(kChannelAll, webrtc::kPlaybackAllChannelsMixed, this);
}

SoundMgrImpl::~SoundMgrImpl() {
  voe_->StopPlayout();
  voe_->DeRegisterExternalMediaProcessing(kChannelAll, webrtc::kPlaybackAllChannelsMixed);
  // Comes last because Process can still post end messages until it is deregistered; a message
  // left in the queue would reach a destroyed object.
  thread_->Clear(this);
}

// Maps a call's end code to the state of its end sound. For example, 128 gives 9, 135 falls in the
// range 131 to 140 and gives 12, and 127 gives kNone, meaning no end sound.
int SoundMgrImpl::EndState(int end_code) {
  switch (end_code) {
  case 128:
    return 9;
  case 129:
    return 11;
  case 130:
    return 10;
  case 141:
  case 142:
    return 8;
  default:
    return end_code >= 131 && end_code <= 140 ? 12 : kNone;
  }
}

int SoundMgrImpl::current_state() const {
  webrtc::CriticalSectionScoped guard(lock_.get());
  return current_;
}

// Sources.

std::unique_ptr<WavReader> SoundMgrImpl::ReaderForSound(const DecodedSound &sound) {
  return WavReader::CreateFromMemory(0, sound.samples.data(),
                                     sound.samples.size() * sizeof(int16_t), sound.sample_rate,
                                     sound.channels, resampler_factory_());
}

// Loads a state's sound from a file, trying WavReader first and the MP3 decoder second. The old
// sound is dropped at the start, so after a failure the slot is silent but keeps the new vibration
// pattern. An empty path ends that way too and returns false.
bool SoundMgrImpl::SetSoundFile(SoundEvent state, const std::string &path,
                                const std::vector<uint32_t> &vibration) {
  if (state < 0 || state >= kStateCount)
    return false;
  std::shared_ptr<WavReader> reader;
  {
    webrtc::CriticalSectionScoped guard(lock_.get());
    Slot &slot = slots_[state];
    slot.reader.reset();
    slot.path.clear();
    slot.vibration = vibration;
    // States set to the same path share one reader, and with it the read position. Play relies on
    // this to pass from one such state to another without a restart.
    for (const Slot &other : slots_) {
      if (other.reader && !path.empty() && other.path == path)
        reader = other.reader;
    }
    if (reader) {
      slot.reader = reader;
      slot.path = path;
      return true;
    }
  }
  // Decoding happens outside the lock so that the playout never waits for it.
  if (!path.empty()) {
    reader = WavReader::CreateFromFile(0, path, resampler_factory_());
    DecodedSound sound;
    if (!reader && DecodeMp3File(path, &sound))
      reader = ReaderForSound(sound);
  }
  if (!reader)
    return false;
  webrtc::CriticalSectionScoped guard(lock_.get());
  slots_[state].reader = std::move(reader);
  slots_[state].path = path;
  return true;
}

// Fills a state from memory: a nonzero rate means raw 16-bit mono samples at that rate, and zero
// means MP3 data. Unlike an empty path in SetSoundFile, empty data counts as success and leaves a
// silent slot with its vibration.
bool SoundMgrImpl::SetSoundData(SoundEvent state, const void *bytes, size_t length,
                                const std::vector<uint32_t> &vibration, unsigned rate) {
  if (state < 0 || state >= kStateCount)
    return false;
  {
    webrtc::CriticalSectionScoped guard(lock_.get());
    slots_[state] = Slot();
    slots_[state].vibration = vibration;
  }
  if (!bytes || length == 0)
    return true;
  std::unique_ptr<WavReader> reader;
  if (rate != 0) {
    // An odd trailing byte is half a sample and is cut off: 101 bytes become 100.
    reader = WavReader::CreateFromMemory(0, bytes, length - length % 2, static_cast<int>(rate), 1,
                                         resampler_factory_());
  } else {
    DecodedSound sound;
    if (DecodeMp3(static_cast<const uint8_t *>(bytes), length, &sound))
      reader = ReaderForSound(sound);
  }
  if (!reader)
    return false;
  webrtc::CriticalSectionScoped guard(lock_.get());
  slots_[state].reader = std::move(reader);
  return true;
}

void SoundMgrImpl::SetRingMutedForAll(bool muted) {
  ring_muted_for_all_ = muted;
  // Lifting the general mute also forgets the mutes of single peers.
  if (!muted)
    ring_muted_peers_.clear();
}

void SoundMgrImpl::SetRingMutedForPeer(const std::string &peer_id, bool muted) {
  auto it = std::find(ring_muted_peers_.begin(), ring_muted_peers_.end(), peer_id);
  if (muted && it == ring_muted_peers_.end())
    ring_muted_peers_.push_back(peer_id);
  else if (!muted && it != ring_muted_peers_.end())
    ring_muted_peers_.erase(it);
}

bool SoundMgrImpl::PlayDtmfTone(int tone, int duration_ms, int attenuation_db) {
  return voe_->PlayDtmfTone(tone, duration_ms, attenuation_db);
}

// Peer states.

bool SoundMgrImpl::AnyPeerHas(int state) const {
  return std::any_of(peers_.begin(), peers_.end(),
                     [state](const auto &entry) { return entry.second == state; });
}

// Picks the state to go on with from what the peers still hold, in the order listed: with one peer
// in 2 and another in 3, the answer is 3. A peer in state 4 silences all of them. States 0 and 8
// and above are not in the list, so they are not resumed.
int SoundMgrImpl::NextState() const {
  if (AnyPeerHas(4))
    return kNone;
  for (int state : {5, 6, 7, 3, 1, 2}) {
    if (AnyPeerHas(state))
      return state;
  }
  return kNone;
}

// Only state 3 can be muted. Without the general mute, every peer in that state must be muted: if
// "a" and "b" are both in 3 and only "a" is muted, the sound is heard.
bool SoundMgrImpl::RingSuppressed(int state) const {
  if (state != 3)
    return false;
  if (ring_muted_for_all_)
    return true;
  bool ringing = false;
  for (const auto &[peer, peer_state] : peers_) {
    if (peer_state != 3)
      continue;
    ringing = true;
    if (std::find(ring_muted_peers_.begin(), ring_muted_peers_.end(), peer) ==
        ring_muted_peers_.end())
      return false;
  }
  return ringing;
}

void SoundMgrImpl::SetPeerSoundState(const std::string &peer_id, SoundEvent state) {
  thread_checker_.Check(__func__);
  // The state is stored before Sounds is asked, because the priority is judged over the whole map.
  // This is the one place where a peer is added; updates for unknown peers are ignored.
  peers_[peer_id] = state;
  if (SoundPriority::Sounds(peers_, peer_id, state))
    Play(state);
  call_active_ = true;
  Reevaluate();
}

void SoundMgrImpl::UpdatePeerSoundState(const std::string &peer_id, SoundEvent state) {
  thread_checker_.Check(__func__);
  auto it = peers_.find(peer_id);
  if (it == peers_.end() || it->second == state)
    return;
  it->second = state;
  if (SoundPriority::Sounds(peers_, peer_id, state))
    Play(state);
}

// Takes a peer out of the map, playing its end sound if the code has one. That sound outlives the
// peer's entry, and SoundEnded does the release afterwards.
void SoundMgrImpl::EndPeerSoundState(const std::string &peer_id, int end_code) {
  thread_checker_.Check(__func__);
  auto it = peers_.find(peer_id);
  if (it == peers_.end())
    return;
  const int end_state = EndState(end_code);
  if (end_state == it->second)
    return;
  if (end_state == kNone) {
    // No end sound: the peer still goes, and its sound with it when no one else has that state.
    const int state = it->second;
    peers_.erase(it);
    int current;
    {
      webrtc::CriticalSectionScoped guard(lock_.get());
      current = current_;
    }
    if (current == state && !AnyPeerHas(state)) {
      {
        webrtc::CriticalSectionScoped guard(lock_.get());
        StopCurrentLocked(true);
      }
      const int next = NextState();
      if (next != kNone)
        Play(next);
    }
    ReleaseWhenIdle();
    return;
  }
  // Going from state 3 to 8 or 9 makes no end sound. With code 128 the end state is 9, and the
  // next Start uses up this flag, posting the end without playing anything.
  if (it->second == 3 && (end_state == 8 || end_state == 9))
    skip_next_sound_ = true;
  it->second = end_state;
  if (SoundPriority::Sounds(peers_, peer_id, end_state))
    Play(end_state);
  peers_.erase(peer_id);
}

// Playing.

int SoundMgrImpl::Resolve(int state) const {
  if (state < 0 || state >= kStateCount)
    return kNone;
  // State 0 borrows the sound of state 1 when it has none of its own.
  if (state == 0 && !slots_[0].reader && slots_[1].reader)
    return 1;
  return state;
}

// Needs the lock held. Rewinding makes the next use of the reader begin at its start; Play passes
// false when the new state shares the reader.
void SoundMgrImpl::StopCurrentLocked(bool rewind) {
  if (current_ != kNone && rewind && slots_[current_].reader)
    slots_[current_].reader->Rewind();
  current_ = kNone;
  current_muted_ = false;
  end_posted_ = false;
}

// Makes a state's sound current, first moving to the owning thread if called elsewhere. A one-shot
// sound is left to finish and a state already current is not restarted; what was turned away is
// found again by NextState if a peer still holds it.
void SoundMgrImpl::Play(int state) {
  if (talk_base::Thread::Current() != thread_) {
    thread_->Post(this, kMsgPlay, new StateData(state));
    return;
  }
  {
    webrtc::CriticalSectionScoped guard(lock_.get());
    if ((current_ != kNone && IsOneShot(current_)) || current_ == state)
      return;
    const int resolved = Resolve(state);
    if (current_ != kNone) {
      // A state that shares the current reader goes on where it is.
      const bool same_reader =
          resolved != kNone && slots_[resolved].reader == slots_[current_].reader;
      StopCurrentLocked(!same_reader);
    }
    if (resolved == kNone)
      return;
    Start(resolved, true);
  }
  // The flag is set only on success, so a failed start is tried again when a later sound begins.
  if (!playout_taken_ && voe_->StartPlayout())
    playout_taken_ = true;
}

void SoundMgrImpl::PostEnded(int state, int delay_ms) {
  if (delay_ms > 0)
    thread_->PostDelayed(delay_ms, this, kMsgSoundEnded, new StateData(state));
  else
    thread_->Post(this, kMsgSoundEnded, new StateData(state));
}

// Play calls this with the lock held and SoundEnded without it, so the lock has to be recursive.
void SoundMgrImpl::Start(int state, bool report_end) {
  webrtc::CriticalSectionScoped guard(lock_.get());
  if (skip_next_sound_) {
    skip_next_sound_ = false;
    // current_ is not set here. SoundEnded accepts a report while nothing is current, so the
    // release still happens.
    PostEnded(state, 0);
    return;
  }
  const Slot &slot = slots_[state];
  const uint64_t pattern =
      std::accumulate(slot.vibration.begin(), slot.vibration.end(), uint64_t{0});
  end_posted_ = false;
  if (!slot.reader && !RingSuppressed(state) && pattern > 0) {
    // A silent sound lasts as long as its vibration pattern.
    PostEnded(state, static_cast<int>(std::min<uint64_t>(pattern, 0x7FFFFFFF)));
    end_posted_ = true;
    current_ = state;
    current_muted_ = false;
    return;
  }
  // With neither reader nor timed vibration the end is reported at once. SoundEnded passes false
  // when it repeats a state, or an empty slot would post and restart without pause; instead the
  // state stays current in silence.
  if (!slot.reader && report_end) {
    PostEnded(state, 0);
    end_posted_ = true;
  }
  current_ = state;
  current_muted_ = RingSuppressed(state);
}

// Runs for each posted end and chooses what follows. If a peer still holds the same state, the
// rewound sound starts again, which is how sounds loop.
void SoundMgrImpl::SoundEnded(int state) {
  int next;
  {
    webrtc::CriticalSectionScoped guard(lock_.get());
    // A report about a sound that has been replaced since.
    if (current_ != kNone && current_ != state)
      return;
    next = NextState();
    StopCurrentLocked(true);
  }
  if (state == next) {
    Start(next, false);
    return;
  }
  if (next != kNone) {
    Play(next);
    return;
  }
  ReleaseWhenIdle();
}

void SoundMgrImpl::ReleaseWhenIdle() {
  if (!peers_.empty())
    return;
  // Must come before speaker_reported_ is cleared, or the speaker being off would be reported
  // again. Clearing it afterwards makes the next call's first decision go out even if nothing
  // changed.
  DecideSpeaker(false);
  chosen_route_ = ChosenRoute::kNone;
  video_call_ = false;
  speaker_reported_ = false;
  call_active_ = false;
  playout_taken_ = false;
  voe_->StopPlayout();
}

// The playout thread.

void SoundMgrImpl::Process(int /*channel*/, int /*type*/, int16_t *audio, int samples_per_channel,
                           int sampling_rate, bool stereo) {
  if (!audio || samples_per_channel <= 0)
    return;
  webrtc::CriticalSectionScoped guard(lock_.get());
  // Once the end is posted, the slot is left alone until the owning thread handles the message;
  // otherwise each callback would post another end.
  if (current_ == kNone || end_posted_)
    return;
  Slot &slot = slots_[current_];
  if (!slot.reader)
    return;
  std::vector<int16_t> sound(static_cast<size_t>(samples_per_channel));
  bool end = false;
  // A muted sound is read too, so its position moves on and its end is still reported.
  const bool read = slot.reader->Read(sound.data(), sound.size(), sampling_rate, &end);
  if (read && !current_muted_) {
    const int channels = stereo ? 2 : 1;
    for (int i = 0; i < samples_per_channel; ++i) {
      for (int c = 0; c < channels; ++c) {
        int16_t &out = audio[i * channels + c];
        // The mono sample is added to each output channel and limited to 16 bits: 30000 plus 10000
        // becomes 32767 instead of wrapping to a negative value.
        out = static_cast<int16_t>(std::clamp(out + sound[i], -32768, 32767));
      }
    }
  }
  if (!read && !end) {
    // A broken sound: the state is silent from now on.
    slot.reader.reset();
    slot.path.clear();
  }
  if (!read || end) {
    end_posted_ = true;
    PostEnded(current_, 0);
  }
}

void SoundMgrImpl::OnMessage(talk_base::Message *message) {
  // Takes over the data allocated by the posting side, and clears the message's pointer so it has
  // a single owner.
  std::unique_ptr<StateData> data(static_cast<StateData *>(message->pdata));
  message->pdata = nullptr;
  if (!data)
    return;
  if (message->message_id == kMsgSoundEnded)
    SoundEnded(data->state);
  else if (message->message_id == kMsgPlay)
    Play(data->state);
}

// Speakerphone.

void SoundMgrImpl::DecideSpeaker(bool on) {
  if (route_frozen_)
    return;
  bool engine_on = speaker_on_;
  if (!voe_->GetLoudspeakerStatus(&engine_on))
    engine_on = speaker_on_;
  if (engine_on == on && speaker_reported_)
    return;
  voe_->SetLoudspeakerStatus(on); // refused on this platform; the decision still stands
  speaker_reported_ = true;
  speaker_on_ = on;
  observer_->OnSpeakerphoneChanged(on);
}

// Decides the speaker from the inputs, where the first matching branch wins. Some branches act on
// levels and others only on a change since the last run, so it has to run after each single input
// change.
void SoundMgrImpl::Reevaluate() {
  const bool os_rises = os_flag_ && !prev_os_flag_;
  const bool device_rises = device_flag_ && !prev_device_flag_;
  const bool video_rises = video_on_ && !prev_video_on_;
  const bool mode_changed = chosen_route_ != prev_chosen_route_;
  if (!call_active_) {
    DecideSpeaker(false);
  } else if (policy_) {
    if (os_rises || device_rises) {
      DecideSpeaker(false);
      chosen_route_ = ChosenRoute::kNone;
    } else if (mode_changed && chosen_route_ != ChosenRoute::kNone) {
      DecideSpeaker(chosen_route_ == ChosenRoute::kSpeaker);
    }
  } else if (os_flag_ || device_flag_) {
    // While either flag holds, its rise turns the speaker off and cancels the user's choice. The
    // device flag rising under a set OS flag does so again. After that the user can still switch
    // the speaker on.
    const bool first = os_flag_ ? !prev_os_flag_ : !prev_device_flag_;
    if (first || (os_flag_ && device_rises)) {
      DecideSpeaker(false);
      chosen_route_ = ChosenRoute::kNone;
    } else if (mode_changed && chosen_route_ == ChosenRoute::kSpeaker) {
      DecideSpeaker(true);
    } else if (mode_changed && chosen_route_ == ChosenRoute::kHandset) {
      DecideSpeaker(false);
      // Dropping the choice once applied lets a second handset request count as a change.
      chosen_route_ = ChosenRoute::kNone;
    }
    if (video_rises)
      chosen_route_ = ChosenRoute::kNone;
  } else if (video_block_a_) {
    DecideSpeaker(false);
    if (video_rises)
      chosen_route_ = ChosenRoute::kNone;
  } else if (chosen_route_ == ChosenRoute::kSpeaker) {
    DecideSpeaker(true);
  } else if (chosen_route_ == ChosenRoute::kHandset) {
    DecideSpeaker(false);
  } else if (video_call_ || video_on_) {
    DecideSpeaker(true);
  } else if (prev_video_on_) {
    DecideSpeaker(false);
  }
  prev_os_flag_ = os_flag_;
  prev_device_flag_ = device_flag_;
  // Saved after the branches above may have cleared the choice, so making the same choice again
  // later is seen as new.
  prev_chosen_route_ = chosen_route_;
  prev_video_on_ = video_on_;
}

void SoundMgrImpl::SetInput(bool &input, bool on, const char *caller) {
  thread_checker_.Check(caller);
  input = on;
  Reevaluate();
}

void SoundMgrImpl::SetOutgoingMedia(bool /*audio*/, bool video) { SetVideoOn(video); }

void SoundMgrImpl::SetOsFlag(bool on) { SetInput(os_flag_, on, __func__); }

void SoundMgrImpl::SetDeviceFlag(bool on) { SetInput(device_flag_, on, __func__); }

void SoundMgrImpl::SetVideoBlockA(bool on) { SetInput(video_block_a_, on, __func__); }

void SoundMgrImpl::SetVideoCall(bool on) { SetInput(video_call_, on, __func__); }

void SoundMgrImpl::SetVideoOn(bool on) { SetInput(video_on_, on, __func__); }

void SoundMgrImpl::SetSoundMode(bool speaker) {
  thread_checker_.Check(__func__);
  chosen_route_ = speaker ? ChosenRoute::kSpeaker : ChosenRoute::kHandset;
  Reevaluate();
}

void SoundMgrImpl::SetRouteFrozen(bool frozen) {
  thread_checker_.Check(__func__);
  if (frozen == route_frozen_)
    return;
  route_frozen_ = frozen;
  // Inputs and choices are still stored while frozen, but DecideSpeaker ignores the results. This
  // run applies what follows from the present levels, such as a chosen speaker with no flag set.
  if (!frozen)
    Reevaluate();
}

// Takes effect at the next evaluation, and nothing turns it off again.
void SoundMgrImpl::EnableSpeakerPolicy() { policy_ = true; }

} // namespace voip2
