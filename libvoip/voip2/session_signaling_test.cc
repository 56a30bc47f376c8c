/*
 * Checks the signalling builders by round trip: sessions are put in a map, a builder makes the
 * text, and SignalingDataReader reads it back. One test covers the peer list and options of an
 * invite, the other the single-purpose announcements and the empty results for members without a
 * fitting session. Output variables are reused between reads, so the order of the checks matters.
 */
#include "libvoip/voip2/session_signaling.h"

#include <gtest/gtest.h>

#include "libvoip/voip2/protocol/signaling_data_reader.h"

namespace voip2 {
namespace {

class SessionSignalingTest : public testing::Test {
protected:
  // The map owns the session and the returned pointer only borrows it. Adding the same peer again
  // destroys the earlier session and leaves its old pointer dangling.
  SessionBase *Add(const std::string &peer, SessionStateValue state) {
    // "me" is the account id, which later shows up as the inviter of the calling member.
    auto session = std::make_unique<SessionBase>("me", peer, false, state, 1);
    SessionBase *raw = session.get();
    sessions_[peer] = std::move(session);
    return raw;
  }
  SessionMap<SessionBase> sessions_;
};

TEST_F(SessionSignalingTest, InviteNamesTheOtherMembers) {
  // Seven sessions go in and three come out: "new" is the invited peer itself, "ringing" and
  // "allocating" are in states that are not listed, and "@Lumo" is the mask peer.
  Add("new", kSessionCalling);
  Add("calling", kSessionCalling);
  Add("ringing", kSessionRinging);
  Add("allocating", kSessionAllocating);
  Add("@Lumo", kSessionActive);
  SessionBase *confirmed = Add("confirmed", kSessionActive);
  confirmed->active.confirmed = true;
  confirmed->active.supports_group = true;
  confirmed->active.invited_by = "inviter";
  PeerMediaValues media;
  // Audio and video end up different, so a mix-up of the two would show.
  media.remote_video = false;
  confirmed->media.Update(media, true);
  // Active but not yet confirmed: listed with its inviter only.
  Add("joining", kSessionActive)->active.invited_by = "confirmed";

  const std::string text = BuildInviteSignaling(sessions_, "new", "{\"x\":1}", 60, true);
  ConfPeerMap peers;
  ASSERT_TRUE(SignalingDataReader(text).ReadPeerList(&peers)) << text;
  ASSERT_EQ(peers.size(), 3u) << text;
  EXPECT_FALSE(peers["calling"].confirmed);
  EXPECT_EQ(peers["calling"].invited_by, "me");
  EXPECT_TRUE(peers["confirmed"].confirmed);
  EXPECT_TRUE(peers["confirmed"].support_conf);
  EXPECT_TRUE(peers["confirmed"].audio);
  EXPECT_FALSE(peers["confirmed"].video);
  EXPECT_EQ(peers["confirmed"].invited_by, "inviter");
  EXPECT_FALSE(peers["joining"].confirmed);
  EXPECT_EQ(peers["joining"].invited_by, "confirmed");

  uint32_t timeout = 0;
  bool fast = false;
  SignalingDataReader reader(text);
  EXPECT_TRUE(reader.ReadTimeoutSec(&timeout));
  EXPECT_EQ(timeout, 60u);
  EXPECT_TRUE(reader.ReadFastConnect(&fast));
  EXPECT_TRUE(fast);
  EXPECT_NE(text.find("\"x\":1"), std::string::npos) << "starts from the local description";
}

TEST_F(SessionSignalingTest, AnnouncementsNeedTheMembersSession) {
  EXPECT_EQ(BuildAcceptedPeerSignaling(nullptr, 45), "");
  EXPECT_EQ(BuildInvitedPeerSignaling(nullptr, 60, true), "");
  EXPECT_EQ(BuildRemovePeerSignaling(nullptr), "");
  // The same calling session is refused here but accepted by the invited-peer announcement below.
  SessionBase *calling = Add("b", kSessionCalling);
  EXPECT_EQ(BuildAcceptedPeerSignaling(calling, 45), "") << "not active yet";

  SessionBase *active = Add("a", kSessionActive);
  active->active.remote_video = true;
  std::string email;
  // Each flag starts opposite to the value expected from the reader, so an output left untouched
  // fails the test.
  bool audio = false, video = false, support = true;
  uint32_t timeout = 0;
  ASSERT_TRUE(SignalingDataReader::GetAcceptedPeer(BuildAcceptedPeerSignaling(active, 45), &email,
                                                   &audio, &video, &support, &timeout));
  EXPECT_EQ(email, "a");
  EXPECT_TRUE(audio);
  EXPECT_TRUE(video);
  EXPECT_FALSE(support);
  EXPECT_EQ(timeout, 45u);

  // The variables still hold "a", 45 and true from the previous read, so "b", 60 and false must
  // come from this text.
  ASSERT_TRUE(SignalingDataReader::GetInvitedPeer(BuildInvitedPeerSignaling(calling, 60, false),
                                                  &email, &timeout, &video));
  EXPECT_EQ(email, "b");
  EXPECT_EQ(timeout, 60u);
  EXPECT_FALSE(video);
  ASSERT_TRUE(SignalingDataReader::GetRemovePeer(BuildRemovePeerSignaling(active), &email));
  EXPECT_EQ(email, "a");

  bool already = false;
  EXPECT_TRUE(SignalingDataReader::GetAlreadyInvited(BuildAlreadyInvitedSignaling(true), &already));
  EXPECT_TRUE(already);
  ASSERT_TRUE(SignalingDataReader::GetAddMe(BuildAddMeSignaling(true, false, "", 45), &audio,
                                            &video, &timeout));
  EXPECT_TRUE(audio);
  EXPECT_FALSE(video);
  EXPECT_EQ(timeout, 45u);
  EXPECT_TRUE(SignalingDataReader::GetTimeoutSec(BuildAcceptSignaling(30, false, ""), &timeout));
  EXPECT_EQ(timeout, 30u);
}

} // namespace
} // namespace voip2
