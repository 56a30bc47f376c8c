/*
 * Drives session records through their states and fires the timer checks by hand with matching and
 * outdated values. No real timer runs: a check is called with the id, stamp or count that a timer
 * would have copied when armed. The fixture supplies one session that starts allocating and two
 * different ids, so a wrong id can be told from a wrong stamp.
 */
#include "libvoip/voip2/session_base.h"

#include <gtest/gtest.h>

namespace voip2 {
namespace {

// A text that does not parse fails the calling test through the expectation, but the id is still
// returned.
im::SessionGuid Id(const char *hex) {
  im::SessionGuid id;
  EXPECT_TRUE(id.FromString(hex));
  return id;
}

// GoogleTest builds a new fixture for each test, which matters here because a session that has
// moved up cannot be taken back.
class SessionBaseTest : public testing::Test {
protected:
  SessionBaseTest() : session_("me", "peer", false, kSessionAllocating, 7) {}
  SessionBase session_;
  const im::SessionGuid a_ = Id("0123456789abcdef0123456789abcdef");
  const im::SessionGuid b_ = Id("fedcba9876543210fedcba9876543210");
};

// Goes 0, 1, 3, skipping ringing, and then tries 2, which must be refused and leave 3 in place.
TEST_F(SessionBaseTest, StateOnlyMovesUp) {
  EXPECT_TRUE(session_.SetState(kSessionCalling));
  EXPECT_TRUE(session_.SetState(kSessionActive));
  EXPECT_FALSE(session_.SetState(kSessionRinging));
  EXPECT_EQ(session_.state(), kSessionActive);
}

// The ids are all set before the first check, so a change in the result comes from the state
// alone.
TEST_F(SessionBaseTest, CurrentSessionIdFollowsTheState) {
  session_.allocating_id = a_;
  session_.calling.session_id = b_;
  session_.active.session_id = a_;
  EXPECT_EQ(session_.CurrentSessionId(), a_);
  session_.SetState(kSessionCalling);
  EXPECT_EQ(session_.CurrentSessionId(), b_);
  session_.SetState(kSessionActive);
  EXPECT_EQ(session_.CurrentSessionId(), a_);
}

// Each check is first shown to apply and then fails on one changed value at a time.
TEST_F(SessionBaseTest, StaleTimersDoNothing) {
  session_.start_stamp = 100;
  EXPECT_TRUE(session_.AllocTimerApplies(100));
  EXPECT_FALSE(session_.AllocTimerApplies(99)) << "a retry re-armed it under a new stamp";

  session_.SetState(kSessionCalling);
  session_.calling.session_id = a_;
  session_.calling.invite_stamp = 200;
  EXPECT_FALSE(session_.AllocTimerApplies(100)) << "no longer allocating";
  EXPECT_TRUE(session_.AcceptTimerApplies(a_, 200));
  EXPECT_FALSE(session_.AcceptTimerApplies(b_, 200)) << "another call to the same peer";
  EXPECT_FALSE(session_.AcceptTimerApplies(a_, 201));

  // The constructor takes the starting state, so this session is ringing at once without passing
  // through the lower states.
  SessionBase ringing("me", "caller", false, kSessionRinging, 8);
  ringing.ringing.session_id = a_;
  ringing.ringing.invite_stamp = 300;
  EXPECT_TRUE(ringing.RingTimerApplies(a_, 300));
  EXPECT_FALSE(ringing.RingTimerApplies(b_, 300));
  // Accepting leaves the state at ringing, so it is the flag that silences the timer here.
  ringing.ringing.accepted = true;
  EXPECT_FALSE(ringing.RingTimerApplies(a_, 300)) << "the user answered";
}

TEST_F(SessionBaseTest, ConnectTimerEndCodes) {
  session_.SetState(kSessionActive);
  session_.active.session_id = a_;
  session_.active.active_stamp = 400;
  // Starts with a code that the connect timer does not produce, so the later comparisons prove
  // that the call wrote it.
  SessionEndCode code = kEndLocalHangup;
  EXPECT_TRUE(session_.ConnectTimerEndCode(a_, 0, 400, &code));
  EXPECT_EQ(code, kEndFirstConnectTimeout);
  EXPECT_FALSE(session_.ConnectTimerEndCode(a_, 0, 401, &code));
  EXPECT_FALSE(session_.ConnectTimerEndCode(b_, 0, 400, &code));

  PeerMediaValues up;
  // Both remote media are on by default, so both paths must leave the initial state before the
  // media counts as connected.
  up.audio_path = up.video_path = static_cast<voip::ConnectionState>(2);
  up.zrtp = voip::ZrtpSession::kZrtpSecure;
  session_.media.Update(up, true); // count 1: connected
  EXPECT_FALSE(session_.ConnectTimerEndCode(a_, 1, 400, &code)) << "media connected";
  // Default values put ZRTP back to its initial state, which alone is enough to lose the
  // connection.
  session_.media.Update(PeerMediaValues(), true); // count 2: lost
  EXPECT_FALSE(session_.ConnectTimerEndCode(a_, 0, 400, &code)) << "armed before the loss";
  EXPECT_TRUE(session_.ConnectTimerEndCode(a_, 2, 400, &code));
  EXPECT_EQ(code, kEndReconnectTimeout);
  session_.media.Update(up, true);                // count 3: back
  session_.media.Update(PeerMediaValues(), true); // count 4: lost again
  EXPECT_FALSE(session_.ConnectTimerEndCode(a_, 2, 400, &code)) << "the first loss's timer";

  // The media is still lost at count 4, so the group flags alone decide the next two results.
  session_.active.joined = session_.active.confirmed = true;
  EXPECT_FALSE(session_.ConnectTimerEndCode(a_, 4, 400, &code))
      << "a confirmed member without group support stays";
  session_.active.supports_group = true;
  EXPECT_TRUE(session_.ConnectTimerEndCode(a_, 4, 400, &code));
}

// Strings compare their bytes as unsigned: B is 0x42, a is 0x61 and 0xc3 comes last even where
// char is signed. A prefix such as a sorts before ab.
TEST(SessionMapTest, PlainByteOrder) {
  SessionMap<SessionBase> map;
  for (const char *peer : {"b", "ab", "a", "\xc3\xa9", "B"})
    map.emplace(peer, std::make_unique<SessionBase>("me", peer, false, kSessionRinging, 1));
  std::string order;
  for (const auto &entry : map)
    order += entry.first + ",";
  EXPECT_EQ(order, "B,a,ab,b,\xc3\xa9,") << "bytes above 0x7f sort last";
}

} // namespace
} // namespace voip2
