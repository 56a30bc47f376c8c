/*
 * Drives one sound manager through peers' sound states and checks what its mixing callback puts
 * into the audio. The sound files mostly hold a constant sample level, so the mean of a mixed
 * block tells which sound is playing. The test thread takes the place of the manager's worker:
 * posted messages run when a test pumps them, and silent patterns advance with the fake clock.
 * Tests therefore alternate mixing a block with running messages, since the end of a sound is
 * found while mixing but acted on later. The last test mixes on a second thread instead.
 */
#include "libvoip/voip2/sound_mgr_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "audio/processing/resampler.h"
#include "base/thread.h"
#include "libvoip/voip2/mock_voe_wrap.h"
#include "libvoip/voip2/test_sounds.h"
#include "testing/fake_clock.h"
#include "testing/temp_folder.h"

namespace voip2 {
namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

constexpr int kRate = 8000;
// 10 ms of mono audio: 8000 / 100 = 80 samples.
constexpr int kBlock = kRate / 100;

class MockSoundMgrObserver : public SoundMgrObserver {
public:
  MOCK_METHOD(void, OnSpeakerphoneChanged, (bool), (override));
};

class SoundMgrTest : public ::testing::Test {
protected:
  SoundMgrTest() {
    // NiceMock alone would answer false, the default for bool, so starting playout and registering
    // the callback would look like failures.
    ON_CALL(voe_, StartPlayout()).WillByDefault(Return(true));
    ON_CALL(voe_, RegisterExternalMediaProcessing(_, _, _)).WillByDefault(Return(true));
    // Set before the manager exists, so a registration made in its constructor counts. It names no
    // action, so the ON_CALL default above supplies the true result.
    EXPECT_CALL(voe_, RegisterExternalMediaProcessing(-1, webrtc::kPlaybackAllChannelsMixed, _));
    mgr_ = std::make_unique<SoundMgrImpl>(&observer_, &voe_, &thread_, &webrtc::Resampler::Create);
  }

  // A file of `ms` of constant `level` at the playout rate; its level tells which sound plays.
  std::string LevelFile(const std::string &name, int16_t level, int ms) {
    // 200 ms gives 8000 * 200 / 1000 = 1600 samples, and so a data chunk of 3200 bytes.
    const std::vector<int16_t> samples(kRate * ms / 1000, level);
    folder_.WriteFile(name, Riff(Chunk("fmt ", FmtBody(1, 1, kRate, 16), 16) +
                                 Chunk("data", SampleBytes(samples), samples.size() * 2)));
    return folder_.path() + name;
  }

  // Mixes one 10 ms block of silence; answers the mean level heard.
  int MixBlock() {
    // Starting from zeros means that whatever is measured was added by the manager. The channel -1
    // and the processing type repeat those of the registration expected in the constructor.
    std::vector<int16_t> block(kBlock, 0);
    mgr_->Process(-1, webrtc::kPlaybackAllChannelsMixed, block.data(), kBlock, kRate, false);
    long sum = 0;
    for (int16_t s : block)
      sum += s;
    return static_cast<int>(sum / kBlock);
  }

  // Goes on as long as another message is already due, so messages posted by a handler run too.
  // Messages with a delay stay queued until the fake clock is advanced.
  void RunMessages() {
    while (thread_.ProcessMessages(0) && thread_.GetDelay() == 0) {
    }
  }

  // Mixes blocks (handling the posted messages) until `state` is current or `blocks` ran out.
  bool MixUntilCurrent(int state, int blocks) {
    // The state is tested before each block, so a state that is already current mixes nothing. The
    // final comparison covers a change made by the last block's messages.
    for (int i = 0; i < blocks && mgr_->current_state() != state; ++i) {
      MixBlock();
      RunMessages();
    }
    return mgr_->current_state() == state;
  }

  // Declared first, so the fake clock is in place before the thread and the manager are built and
  // outlives them both.
  talk_base::ScopedFakeClock clock_;
  talk_base::AutoThread thread_;
  talk_base::TempFolder folder_;
  NiceMock<MockVoEWrap> voe_;
  NiceMock<MockSoundMgrObserver> observer_;
  // Declared last and so destroyed first, while the observer, voice engine and thread it holds
  // pointers to still exist.
  std::unique_ptr<SoundMgrImpl> mgr_;
};

// Checks both ends of the run 131 to 140, which shares state 12, and the codes just outside the
// known ones: 127 and 143 give 13, the state without a sound.
TEST(SoundMgrTables, EndStates) {
  const struct {
    int code, state;
  } ends[] = {{128, 9}, {129, 11}, {130, 10}, {131, 12}, {140, 12},
              {141, 8}, {142, 8},  {127, 13}, {143, 13}};
  for (const auto &e : ends)
    EXPECT_EQ(e.state, SoundMgrImpl::EndState(e.code)) << e.code;
}

TEST_F(SoundMgrTest, HigherPriorityPlaysAndRingResumesAfterEnd) {
  ASSERT_TRUE(mgr_->SetSoundFile(SoundEvent(3), LevelFile("ring.wav", 1000, 200), {}));
  ASSERT_TRUE(mgr_->SetSoundFile(SoundEvent(5), LevelFile("connect.wav", 2000, 50), {}));
  ASSERT_TRUE(mgr_->SetSoundFile(SoundEvent(8), LevelFile("end.wav", 3000, 50), {}));
  // One start has to serve the ring, the connecting sound and the resumed ring; a restart at each
  // change of sound would break this.
  EXPECT_CALL(voe_, StartPlayout()).Times(1).WillOnce(Return(true));
  mgr_->SetPeerSoundState("ringer", SoundEvent(3));
  EXPECT_EQ(3, mgr_->current_state());
  mgr_->SetPeerSoundState("caller", SoundEvent(5));
  EXPECT_EQ(5, mgr_->current_state());
  MixBlock();
  EXPECT_NEAR(2000, MixBlock(), 100);
  // The end sound (priority 5) loses against the ring (priority 2) and is not played.
  mgr_->EndPeerSoundState("caller", 142);
  EXPECT_EQ(5, mgr_->current_state());
  // When the connecting sound ends, the ring continues.
  EXPECT_TRUE(MixUntilCurrent(3, 20));
  MixBlock();
  EXPECT_NEAR(1000, MixBlock(), 100);
}

// State 4 has rank 0 and state 2 rank 3, so the later peer cannot take over. Peer "b" still holds
// state 2 when the 50 ms are over, yet ten more blocks must stay silent.
TEST_F(SoundMgrTest, ConnectedSoundIsNotInterruptedAndNothingFollowsIt) {
  ASSERT_TRUE(mgr_->SetSoundFile(SoundEvent(4), LevelFile("media.wav", 500, 50), {}));
  ASSERT_TRUE(mgr_->SetSoundFile(SoundEvent(2), LevelFile("remote.wav", 700, 50), {}));
  mgr_->SetPeerSoundState("a", SoundEvent(4));
  mgr_->SetPeerSoundState("b", SoundEvent(2));
  EXPECT_EQ(4, mgr_->current_state());
  EXPECT_TRUE(MixUntilCurrent(SoundMgrImpl::kNone, 20));
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(0, MixBlock());
    RunMessages();
  }
  EXPECT_EQ(SoundMgrImpl::kNone, mgr_->current_state());
}

// Only state 1 has a file; asking for state 0 must make 1 the current state, not just borrow its
// samples.
TEST_F(SoundMgrTest, OutgoingStartWithoutOwnSoundUsesTheInviteSound) {
  ASSERT_TRUE(mgr_->SetSoundFile(SoundEvent(1), LevelFile("invite.wav", 1200, 100), {}));
  mgr_->SetPeerSoundState("a", SoundEvent(0));
  EXPECT_EQ(1, mgr_->current_state());
  MixBlock();
  EXPECT_NEAR(1200, MixBlock(), 100);
}

TEST_F(SoundMgrTest, SilentStateLastsItsVibrationPatternAndRepeats) {
  // The file does not exist, so the pattern alone gives the length: 400 + 600 = 1000 ms.
  mgr_->SetSoundFile(SoundEvent(3), folder_.path() + "missing.wav", {400, 600});
  mgr_->SetPeerSoundState("a", SoundEvent(3));
  EXPECT_EQ(3, mgr_->current_state());
  for (int round = 0; round < 2; ++round) {
    clock_.AdvanceTimeMillis(999);
    RunMessages();
    // At 999 ms the end message must still be 1 ms away. One more millisecond fires it, and a
    // fresh delay of 1000 shows that the same state began another round.
    EXPECT_EQ(1, thread_.GetDelay()) << round;
    clock_.AdvanceTimeMillis(1);
    RunMessages();
    EXPECT_EQ(3, mgr_->current_state()) << round;
    EXPECT_EQ(1000, thread_.GetDelay()) << round;
  }
}

TEST_F(SoundMgrTest, StatesFromOneFileShareTheReader) {
  // Ramp samples show the position: 0, 1, 2, ...
  std::vector<int16_t> ramp(kRate);
  // The largest value is 7999, which fits a 16-bit sample, so the ramp never wraps and a higher
  // mean means a later position.
  for (size_t i = 0; i < ramp.size(); ++i)
    ramp[i] = static_cast<int16_t>(i);
  folder_.WriteFile("ramp.wav", Riff(Chunk("fmt ", FmtBody(1, 1, kRate, 16), 16) +
                                     Chunk("data", SampleBytes(ramp), ramp.size() * 2)));
  const std::string path = folder_.path() + "ramp.wav";
  ASSERT_TRUE(mgr_->SetSoundFile(SoundEvent(2), path, {}));
  ASSERT_TRUE(mgr_->SetSoundFile(SoundEvent(5), path, {}));
  mgr_->SetPeerSoundState("a", SoundEvent(2));
  for (int i = 0; i < 10; ++i)
    MixBlock();
  // The eleventh block covers about samples 800 to 879, a mean near 839. A reader started afresh
  // for state 5 would drop to about 40 and fail the comparison below.
  const int before = MixBlock();
  mgr_->UpdatePeerSoundState("a", SoundEvent(5));
  EXPECT_EQ(5, mgr_->current_state());
  EXPECT_GT(MixBlock(), before);
}

TEST_F(SoundMgrTest, RingMutedForAllAdvancesSilently) {
  ASSERT_TRUE(mgr_->SetSoundFile(SoundEvent(3), LevelFile("ring.wav", 1000, 50), {}));
  mgr_->SetRingMutedForAll(true);
  mgr_->SetPeerSoundState("a", SoundEvent(3));
  EXPECT_EQ(3, mgr_->current_state());
  // 50 ms of sound end after about five blocks although nothing is heard; then it repeats.
  int blocks = 0;
  // Messages are not run here, so a delay of 0 means that the end of the sound has been posted and
  // waits. Without such a post the loop would stop at 20 and fail the limit of 10.
  for (; blocks < 20 && thread_.GetDelay() != 0; ++blocks)
    EXPECT_EQ(0, MixBlock());
  EXPECT_LT(blocks, 10);
}

TEST_F(SoundMgrTest, RingMutedForEveryRingingPeer) {
  ASSERT_TRUE(mgr_->SetSoundFile(SoundEvent(3), LevelFile("ring.wav", 1000, 500), {}));
  mgr_->SetRingMutedForPeer("a", true);
  mgr_->SetPeerSoundState("a", SoundEvent(3));
  MixBlock();
  EXPECT_EQ(0, MixBlock());
  mgr_->SetRingMutedForPeer("a", false);
  mgr_->SetRingMutedForPeer("b", true);
  // Must come after muting "b": the ring is heard at full level below only because this call
  // dropped that entry.
  mgr_->SetRingMutedForAll(false); // also empties the list
  mgr_->EndPeerSoundState("a", 131);
  mgr_->SetPeerSoundState("b", SoundEvent(3));
  RunMessages();
  EXPECT_EQ(3, mgr_->current_state());
  MixBlock();
  EXPECT_NEAR(1000, MixBlock(), 100);
}

TEST_F(SoundMgrTest, MemorySounds) {
  const std::string samples = SampleBytes(std::vector<int16_t>(160, 900));
  // The size is in bytes: 160 samples are 320 bytes, or 20 ms, which is two blocks.
  EXPECT_TRUE(mgr_->SetSoundData(SoundEvent(2), samples.data(), 320, {}, 8000));
  mgr_->SetPeerSoundState("a", SoundEvent(2));
  EXPECT_NEAR(900, MixBlock(), 100);
  // Accepts either behaviour after the second block: the sound has ended, or state 2 is still
  // current. The second call runs only if the first one fails.
  EXPECT_TRUE(MixUntilCurrent(SoundMgrImpl::kNone, 1) || MixUntilCurrent(2, 4));
  EXPECT_TRUE(mgr_->SetSoundData(SoundEvent(6), nullptr, 0, {}, 8000));
  EXPECT_FALSE(mgr_->SetSoundData(SoundEvent(6), samples.data(), samples.size(), {}, 0));
  // Data and rate are valid here, so the refusal is due to state 13, which stands for no sound.
  EXPECT_FALSE(mgr_->SetSoundData(SoundEvent(13), samples.data(), samples.size(), {}, 8000));
}

TEST_F(SoundMgrTest, BadSoundFilesLeaveTheStateSilent) {
  folder_.WriteFile("garbage.wav", std::string(2000, '\x55'));
  EXPECT_FALSE(mgr_->SetSoundFile(SoundEvent(3), folder_.path() + "garbage.wav", {}));
  EXPECT_FALSE(mgr_->SetSoundFile(SoundEvent(3), folder_.path() + "none.mp3", {}));
  EXPECT_FALSE(mgr_->SetSoundFile(SoundEvent(3), "", {}));
  // The file is a good one, so only the negative state can cause the failure.
  EXPECT_FALSE(mgr_->SetSoundFile(SoundEvent(-1), LevelFile("a.wav", 1, 10), {}));
}

TEST_F(SoundMgrTest, LastEndSoundReleasesPlayoutAndTurnsTheSpeakerOffOnce) {
  ASSERT_TRUE(mgr_->SetSoundFile(SoundEvent(12), LevelFile("hangup.wav", 800, 30), {}));
  EXPECT_CALL(observer_, OnSpeakerphoneChanged(false)).Times(1);
  EXPECT_CALL(voe_, StartPlayout()).WillOnce(Return(true));
  mgr_->SetPeerSoundState("a", SoundEvent(4));
  // 135 lies between 131 and 140, which both map to state 12, the only state given a sound here.
  mgr_->EndPeerSoundState("a", 135);
  EXPECT_CALL(voe_, StopPlayout()).Times(1);
  EXPECT_TRUE(MixUntilCurrent(SoundMgrImpl::kNone, 20));
  // Further blocks and messages would expose a second stop or a repeated speaker report, both
  // limited to one call.
  for (int i = 0; i < 5; ++i) {
    MixBlock();
    RunMessages();
  }
  ::testing::Mock::VerifyAndClearExpectations(&voe_);
}

TEST_F(SoundMgrTest, DeclinedInviteSkipsItsEndSound) {
  ASSERT_TRUE(mgr_->SetSoundFile(SoundEvent(3), LevelFile("ring.wav", 1000, 500), {}));
  // State 9, where code 128 leads, gets a real 500 ms sound and no other peer competes, so the
  // silence below can come neither from a missing file nor from priority.
  ASSERT_TRUE(mgr_->SetSoundFile(SoundEvent(9), LevelFile("declined.wav", 3000, 500), {}));
  mgr_->SetPeerSoundState("a", SoundEvent(3));
  mgr_->EndPeerSoundState("a", 128);
  RunMessages();
  EXPECT_EQ(SoundMgrImpl::kNone, mgr_->current_state());
  EXPECT_EQ(0, MixBlock());
}

TEST_F(SoundMgrTest, UnknownEndCodeStillRemovesThePeerAndItsRing) {
  ASSERT_TRUE(mgr_->SetSoundFile(SoundEvent(3), LevelFile("ring.wav", 1000, 500), {}));
  mgr_->SetPeerSoundState("a", SoundEvent(3));
  EXPECT_CALL(voe_, StopPlayout());
  // The expectation is verified before any message runs, so playout has to stop inside this call.
  mgr_->EndPeerSoundState("a", 200);
  ::testing::Mock::VerifyAndClearExpectations(&voe_);
  EXPECT_EQ(SoundMgrImpl::kNone, mgr_->current_state());
  EXPECT_EQ(0, MixBlock());
}

TEST_F(SoundMgrTest, StaleEndReportDoesNotStopTheNewSound) {
  mgr_->SetSoundFile(SoundEvent(3), folder_.path() + "missing.wav", {1000});
  ASSERT_TRUE(mgr_->SetSoundFile(SoundEvent(4), LevelFile("media.wav", 500, 2000), {}));
  mgr_->SetPeerSoundState("a", SoundEvent(3));
  // The first state left an end message due at 1000 ms. No block is mixed, so that outdated
  // message is the only thing that could end the 2000 ms sound of state 4.
  mgr_->UpdatePeerSoundState("a", SoundEvent(4));
  clock_.AdvanceTimeMillis(1000);
  RunMessages();
  EXPECT_EQ(4, mgr_->current_state());
}

TEST_F(SoundMgrTest, SpeakerphoneFollowsSoundModeAndVideo) {
  const struct {
    const char *step;
    std::function<void(SoundMgrImpl *)> action;
    int reports; // -1 none, 0 off, 1 on
  } steps[] = {
      {"call starts audio-only", [](SoundMgrImpl *m) { m->SetPeerSoundState("a", SoundEvent(1)); },
       -1},
      {"video goes on", [](SoundMgrImpl *m) { m->SetVideoOn(true); }, 1},
      {"page asks speaker off", [](SoundMgrImpl *m) { m->SetSoundMode(false); }, 0},
      {"page asks speaker on", [](SoundMgrImpl *m) { m->SetSoundMode(true); }, 1},
      {"headset plugged", [](SoundMgrImpl *m) { m->SetDeviceFlag(true); }, 0},
  };
  // The steps build on each other in one manager: the headset step, for example, must turn the
  // speaker off although the step before asked for it on. Verifying after each step keeps its
  // reports apart from the next.
  for (const auto &step : steps) {
    if (step.reports < 0)
      EXPECT_CALL(observer_, OnSpeakerphoneChanged(_)).Times(0);
    else
      EXPECT_CALL(observer_, OnSpeakerphoneChanged(step.reports == 1)).Times(1);
    step.action(mgr_.get());
    ::testing::Mock::VerifyAndClearExpectations(&observer_);
  }
}

TEST_F(SoundMgrTest, RouteFrozenHoldsTheDecision) {
  mgr_->SetPeerSoundState("a", SoundEvent(1));
  mgr_->SetRouteFrozen(true);
  EXPECT_CALL(observer_, OnSpeakerphoneChanged(_)).Times(0);
  mgr_->SetVideoOn(true);
  ::testing::Mock::VerifyAndClearExpectations(&observer_);
  EXPECT_CALL(observer_, OnSpeakerphoneChanged(true)).Times(1);
  // Lifting the freeze must itself report the decision held back while video went on; no further
  // event triggers it.
  mgr_->SetRouteFrozen(false);
}

// The playout thread mixes while "voip.w" replaces sounds and states.
TEST_F(SoundMgrTest, MixingRacesSoundChanges) {
  const std::string a = LevelFile("a.wav", 100, 30), b = LevelFile("b.wav", 200, 30);
  std::atomic<bool> stop{false};
  std::thread playout([&] {
    // 160 stereo frames at 16000 Hz are 10 ms and need 320 samples. The files are mono at 8000 Hz,
    // so rate and channel conversion take part in the race.
    std::vector<int16_t> block(2 * 160);
    while (!stop)
      mgr_->Process(-1, webrtc::kPlaybackAllChannelsMixed, block.data(), 160, 16000, true);
  });
  for (int i = 0; i < 200; ++i) {
    // Odd rounds ring with file a; even rounds replace the ring's file and move the peer to state
    // 5. Nothing is asserted, so a failure shows as a crash, a hang or a race detector's report.
    mgr_->SetSoundFile(SoundEvent(3), i % 2 ? a : b, {});
    mgr_->SetPeerSoundState("p", SoundEvent(i % 2 ? 3 : 5));
    RunMessages();
  }
  stop = true;
  // Joined before the fixture is torn down, since the thread uses the manager.
  playout.join();
  mgr_->EndPeerSoundState("p", 142);
  RunMessages();
}

} // namespace
} // namespace voip2
