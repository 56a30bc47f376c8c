/*
 * Feeds sequences of media reports into the state and compares the events, the change count, the
 * timer flag and the sound state. Reports build on each other within a test, so the order of the
 * updates is part of what is checked. Updates marked inactive serve to store values without
 * producing events.
 */
#include "libvoip/voip2/session_media_state.h"

#include <gtest/gtest.h>

namespace voip2 {
namespace {

using Z = voip::ZrtpSession::ZrtpState;

// Takes plain integers so that a case can hold values without a name of their own, such as path
// state 7. Path state 1 is the initial one.
PeerMediaValues Values(int audio, int video, bool remote_audio, bool remote_video, int zrtp) {
  PeerMediaValues v;
  v.audio_path = static_cast<voip::ConnectionState>(audio);
  v.video_path = static_cast<voip::ConnectionState>(video);
  v.remote_audio = remote_audio;
  v.remote_video = remote_video;
  v.zrtp = static_cast<Z>(zrtp);
  return v;
}

// Widens the events to int so that they compare with the number lists in the tests, order
// included.
std::vector<int> Codes(const MediaStateUpdate &u) { return {u.events.begin(), u.events.end()}; }

// The predicate reads only stored values, so the cases are stored as inactive updates and need no
// events. A new state for each case keeps them independent.
TEST(SessionMediaStateTest, MediaConnectedPredicate) {
  struct Case {
    const char *name;
    PeerMediaValues values;
    bool connected;
  } cases[] = {
      {"initial", PeerMediaValues(), false},
      {"zrtp 0 with both paths up", Values(2, 2, true, true, 0), false},
      {"zrtp 11 with both paths up", Values(2, 2, true, true, 11), false},
      {"secured, both up", Values(2, 3, true, true, 1), true},
      {"secured, video still initial", Values(2, 1, true, true, 1), false},
      {"secured, video off so its path does not count", Values(2, 1, true, false, 1), true},
      {"secured, both media off", Values(1, 1, false, false, 1), true},
  };
  for (const Case &c : cases) {
    SessionMediaState state;
    state.Update(c.values, false);
    EXPECT_EQ(state.IsMediaConnected(), c.connected) << c.name;
  }
}

// The values count as connected afterwards although the change count is still 0, because an
// inactive update returns before it counts the change.
TEST(SessionMediaStateTest, InactiveSessionStoresWithoutEvents) {
  SessionMediaState state;
  const MediaStateUpdate u = state.Update(Values(2, 2, true, true, 1), false);
  EXPECT_FALSE(u.active);
  EXPECT_TRUE(u.events.empty());
  EXPECT_FALSE(state.announced());
  EXPECT_EQ(state.change_count(), 0u);
  EXPECT_TRUE(state.IsMediaConnected());
}

// A drop and recovery: the count rises twice, so a reconnect timer armed at the drop with
// count 2 finds count 3 when it fires and does nothing.
TEST(SessionMediaStateTest, DropAndRecoveryWalk) {
  // Each step is compared with the one before it. In the third, ZRTP going from 0 to 2 makes the
  // media connected: 21 for the connection, nothing for ZRTP itself, 23 and 27 because both paths
  // are reported again, and 42 because remote video follows a connection change.
  struct Step {
    const char *name;
    PeerMediaValues values;
    std::vector<int> events;
    uint32_t count;
    bool reconnect_timer;
    // The sound state is connecting while the count is 0 and reconnecting after a loss. With both
    // media off it is no media, even though the predicate is still true.
    MediaSoundState sound;
  } steps[] = {
      {"first report announces everything",
       Values(1, 1, true, true, 0),
       {40, 42},
       0,
       false,
       kSoundConnecting},
      {"paths up, zrtp pending",
       Values(2, 2, true, true, 0),
       {22 + 1, 26 + 1},
       0,
       false,
       kSoundConnecting},
      {"zrtp 2 is silent",
       Values(2, 2, true, true, 2),
       {21, 23, 27, 42},
       1,
       false,
       kSoundConnected},
      {"secured", Values(2, 2, true, true, 1), {30, 23, 27}, 1, false, kSoundConnected},
      {"audio path lost",
       Values(1, 2, true, true, 1),
       {20, 22, 43 - 1},
       2,
       true,
       kSoundReconnecting},
      {"audio path back", Values(3, 2, true, true, 1), {21, 24, 42}, 3, false, kSoundConnected},
      {"remote video off", Values(3, 2, true, false, 1), {43}, 3, false, kSoundConnected},
      {"unknown path state", Values(7, 2, true, false, 1), {25}, 3, false, kSoundConnected},
      {"both media off", Values(7, 2, false, false, 1), {41}, 3, false, kSoundNoMedia},
  };
  // One state runs through all the steps, so inserting or moving a step changes what the later
  // ones must report.
  SessionMediaState state;
  for (const Step &s : steps) {
    const MediaStateUpdate u = state.Update(s.values, true);
    EXPECT_EQ(Codes(u), s.events) << s.name;
    EXPECT_EQ(u.change_count, s.count) << s.name;
    EXPECT_EQ(u.arm_reconnect_timer, s.reconnect_timer) << s.name;
    EXPECT_EQ(u.sound_state, s.sound) << s.name;
  }
}

// Walks through ZRTP pending, ZRTP secured and video path lost; playout and video receive need
// both a path past its initial state and usable ZRTP.
TEST(SessionMediaStateTest, PlayoutAndVideoReceiveFollowPathsAndZrtp) {
  SessionMediaState state;
  // The paths leave their initial state here, so a change is flagged although the resulting value
  // is still off.
  MediaStateUpdate u = state.Update(Values(2, 2, true, true, 0), true);
  EXPECT_TRUE(u.playout_changed);
  EXPECT_FALSE(u.playout_on) << "zrtp not usable yet";
  EXPECT_FALSE(u.video_receive_on);

  u = state.Update(Values(2, 2, true, true, 1), true);
  EXPECT_TRUE(u.playout_changed) << "a zrtp change re-evaluates playout";
  EXPECT_TRUE(u.playout_on);
  EXPECT_TRUE(u.video_receive_on);

  // Only the video path falls back, so playout is not touched, yet the connection is lost because
  // remote video is still on.
  u = state.Update(Values(2, 1, true, true, 1), true);
  EXPECT_FALSE(u.playout_changed);
  EXPECT_TRUE(u.video_receive_changed);
  EXPECT_FALSE(u.video_receive_on);
  EXPECT_TRUE(u.connected_changed);
  EXPECT_FALSE(u.connected);
}

// The first report already announced the remote media, so the second has no 40 for audio; 42
// appears because the connection changed.
TEST(SessionMediaStateTest, ZrtpFromNotSecuredToSecure) {
  SessionMediaState state;
  state.Update(Values(2, 2, true, true, 11), true);
  const MediaStateUpdate u = state.Update(Values(2, 2, true, true, 1), true);
  EXPECT_EQ(Codes(u), (std::vector<int>{21, 30, 23, 27, 42}));
  EXPECT_TRUE(u.connected_changed);
  EXPECT_TRUE(u.connected);
}

// After an accept, nothing was announced yet: the reannounce reports the media that are on.
TEST(SessionMediaStateTest, ReannounceAfterAccept) {
  // Storing while inactive leaves the count at 0 and nothing announced, which is where an accepted
  // call starts from.
  SessionMediaState state;
  state.Update(Values(2, 2, true, true, 1), false);
  // Compared with the initial values everything differs: connection 21, ZRTP 30, paths 23 and 27.
  // The first announcement adds 40 and 42, and the count goes from 0 to 1.
  const MediaStateUpdate u = state.Reannounce(true);
  EXPECT_EQ(Codes(u), (std::vector<int>{21, 30, 23, 27, 40, 42}));
  EXPECT_EQ(u.change_count, 1u);
  EXPECT_TRUE(state.IsMediaConnected()) << "values are kept";

  // Shows that the reannounce put the real values back: had the initial ones stayed, the same
  // report would produce events again.
  const MediaStateUpdate again = state.Update(Values(2, 2, true, true, 1), true);
  EXPECT_TRUE(again.events.empty()) << "nothing changed and all was announced";
}

} // namespace
} // namespace voip2
