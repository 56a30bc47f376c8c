/*
 * Drives LocalMediaFlags::Set with successive flag sets and checks both the resulting state and
 * the reported change. The first test covers what is sent, the second the mutes around an audio
 * block.
 */
#include "libvoip/voip2/local_media_flags.h"

#include <gtest/gtest.h>

namespace voip2 {
namespace {

// The edits add up, because all steps work on the same values. Lifting block B in the fourth step
// therefore reports the block as changed but not the video as sent, since the camera failure from
// the third step still holds it back.
TEST(LocalMediaFlagsTest, SentFollowsFlagsAndBlocks) {
  struct Step {
    const char *name;
    void (*edit)(LocalMediaValues *);
    bool audio_sent, video_sent, audio_changed, video_changed, block_b_changed;
  } steps[] = {
      {"video on", [](LocalMediaValues *v) { v->video_on = true; }, true, true, false, true, false},
      {"video block B", [](LocalMediaValues *v) { v->video_block_b = true; }, true, false, false,
       true, true},
      {"camera failed under the block", [](LocalMediaValues *v) { v->camera_failed = true; }, true,
       false, false, false, false},
      {"block B lifted, camera still failed", [](LocalMediaValues *v) { v->video_block_b = false; },
       true, false, false, false, true},
      {"audio off", [](LocalMediaValues *v) { v->audio_on = false; }, false, false, true, false,
       false},
  };
  LocalMediaFlags flags;
  LocalMediaValues values;
  for (const Step &s : steps) {
    s.edit(&values);
    const LocalMediaChange c = flags.Set(values);
    EXPECT_TRUE(c.changed) << s.name;
    EXPECT_EQ(flags.AudioSent(), s.audio_sent) << s.name;
    EXPECT_EQ(flags.VideoSent(), s.video_sent) << s.name;
    EXPECT_EQ(c.audio_sent_changed, s.audio_changed) << s.name;
    EXPECT_EQ(c.video_sent_changed, s.video_changed) << s.name;
    EXPECT_EQ(c.video_block_b_changed, s.block_b_changed) << s.name;
  }
  // Equality ends Set before it compares anything else, so nothing is reported.
  EXPECT_FALSE(flags.Set(values).changed) << "same values again";
}

TEST(LocalMediaFlagsTest, AudioBlockKeepsTheUsersMute) {
  LocalMediaFlags flags;
  LocalMediaValues values;
  values.microphone_resume = false; // the user had muted the microphone
  // No audio block changes here, so nothing is saved yet; the false resume flag is stored by the
  // next Set.
  flags.Set(values);

  values.audio_block = true;
  LocalMediaChange c = flags.Set(values);
  EXPECT_TRUE(c.audio_sent_changed);
  EXPECT_TRUE(c.microphone.requested && c.microphone.mute);
  EXPECT_TRUE(c.speaker.requested && c.speaker.mute);

  values.audio_block = false;
  values.microphone_resume = values.speaker_resume = true; // what the caller passes is replaced
  c = flags.Set(values);
  EXPECT_TRUE(c.audio_sent_changed);
  // A missing request, not a mute request, is what leaves the device as the block left it.
  EXPECT_FALSE(c.microphone.requested) << "the microphone stays muted";
  EXPECT_TRUE(c.speaker.requested && !c.speaker.mute);
  EXPECT_FALSE(flags.values().microphone_resume);
  EXPECT_TRUE(flags.values().speaker_resume);
}

} // namespace
} // namespace voip2
