/*
 * Replaces the whole set of flags at once and works out, from the state before and after, what the
 * engine has to announce or apply. The saved resume flags carry the user's device state from the
 * start of an audio block to its end.
 */
#include "libvoip/voip2/local_media_flags.h"

namespace voip2 {

// Set returns early on equality, so a new field must be compared here too, or a change to it alone
// would be lost.
bool LocalMediaValues::operator==(const LocalMediaValues &o) const {
  return audio_on == o.audio_on && video_on == o.video_on && video_block_a == o.video_block_a &&
         video_block_b == o.video_block_b && audio_block == o.audio_block &&
         camera_failed == o.camera_failed && microphone_resume == o.microphone_resume &&
         speaker_resume == o.speaker_resume;
}

LocalMediaChange LocalMediaFlags::Set(const LocalMediaValues &next) {
  LocalMediaChange change;
  if (next == values_)
    return change;
  change.changed = true;
  // Must be read before values_ is replaced, since AudioSent and VideoSent work on values_.
  const bool audio_sent = AudioSent();
  const bool video_sent = VideoSent();
  const LocalMediaValues old = values_;
  values_ = next;
  change.audio_sent_changed = AudioSent() != audio_sent;
  change.video_sent_changed = VideoSent() != video_sent;
  change.video_block_b_changed = next.video_block_b != old.video_block_b;

  if (next.audio_block != old.audio_block) {
    if (next.audio_block) {
      saved_microphone_resume_ = next.microphone_resume;
      saved_speaker_resume_ = next.speaker_resume;
      change.microphone = {true, true};
      change.speaker = {true, true};
    } else {
      // The saved flags win over what the caller passed. With microphone false and speaker true
      // saved, only the speaker gets an unmute request.
      values_.microphone_resume = saved_microphone_resume_;
      values_.speaker_resume = saved_speaker_resume_;
      if (values_.microphone_resume)
        change.microphone = {true, false};
      if (values_.speaker_resume)
        change.speaker = {true, false};
    }
  }
  return change;
}

} // namespace voip2
