// Group calls as one member sees them: the other members speak through signalling data on their
// own sessions, written here as their engines would.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "libvoip/voip2/call_peer_harness.h"
#include "libvoip/voip2/config.h"
#include "libvoip/voip2/protocol/signaling_data_writer.h"

namespace voip2 {
namespace {

using ::testing::_;

using Codes = std::vector<int32_t>;

// Plays the other members by hand. Talk leaves two peers in a connected call and returns its id;
// Tell sends group signalling data under such an id in the name of a chosen account, and a test
// then reads the end codes or counters that result.
class GroupCallTest : public CallFixture, public ::testing::Test {
protected:
  // The configuration is one instance shared by the tests, so it is reset for each of them to keep
  // settings from carrying over.
  GroupCallTest() : CallFixture(kAccountNative) { config::Config::Instance().ResetForTesting(); }

  // a calls b, b answers and both connect; the group id is returned.
  im::SessionGuid Talk(CallPeer &a, CallPeer &b) {
    Ring(a, b);
    b.engine().CallAccept(a.account());
    net_.Settle();
    Connect(a, b);
    return b.SessionId(a.account(), 6);
  }

  // `from` tells `to` something about the group on its own session.
  void Tell(const std::string &from, CallPeer &to, const im::SessionGuid &id,
            const std::function<void(SignalingDataWriter &)> &write) {
    SignalingDataWriter signaling;
    write(signaling);
    // The sender is only an account name, so a test can speak for one that was not added to the
    // network, as with "8888" below.
    SendAs(from, to.account(),
           [&](ProtocolWriter &w) { w.WriteTransportMsg(to.account(), id, signaling.ToString()); });
  }
};

TEST_F(GroupCallTest, RemovePeerNamingTheSenderItselfIsIgnored) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  const im::SessionGuid id = Talk(a, b);
  Tell(b.account(), a, id, [&](SignalingDataWriter &w) { w.WriteRemovePeer(b.account()); });
  EXPECT_TRUE(a.EndCodes(b.account()).empty());
}

TEST_F(GroupCallTest, AddMeFromAMemberInTheCallRestartsItsChecks) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  const im::SessionGuid id = Talk(a, b);
  // gMock needs an expectation in place before the call it counts, so both are set after Talk has
  // connected the peers and before Tell sends the message.
  EXPECT_CALL(a.transport(), StartConnect(b.account())).Times(1);
  EXPECT_CALL(a.transport(), GetLocalDescription(b.account(), true)).Times(1);
  Tell(b.account(), a, id, [](SignalingDataWriter &w) { w.WriteAddMe(true, false, 45); });
  EXPECT_TRUE(a.EndCodes(b.account()).empty());
  EXPECT_EQ(a.transports_made().size(), 1u) << "no second session";
}

TEST_F(GroupCallTest, AMemberThatLeavesTakesAlongOnlyTheMembersItBroughtInThatAreNotSettled) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  const im::SessionGuid id = Talk(a, b);
  // The name serves as the member's account too. The second and third members differ only in
  // group_calls, which shows that acceptance by itself does not keep a member once b leaves.
  struct Member {
    const char *name;
    bool accepted; // b announced that the member accepted
    bool group_calls;
    bool stays;
  } members[] = {
      {"invited", false, false, false},
      {"accepted, without group calls", true, false, false},
      {"accepted, with group calls", true, true, true},
  };
  for (const Member &m : members) {
    Tell(b.account(), a, id,
         [&](SignalingDataWriter &w) { w.WriteInvitedPeer(m.name, 60, false); });
    if (m.accepted)
      Tell(b.account(), a, id, [&](SignalingDataWriter &w) {
        w.WriteAcceptedPeer(m.name, true, false, m.group_calls, 45);
      });
    // No member may have ended before b leaves; otherwise a code found at the end could not be put
    // down to b's leaving.
    ASSERT_TRUE(a.EndCodes(m.name).empty()) << m.name;
  }
  b.engine().CallStopAll();
  net_.Settle();
  EXPECT_EQ(a.EndCodes(b.account()), Codes{128});
  for (const Member &m : members)
    EXPECT_EQ(a.EndCodes(m.name), m.stays ? Codes{} : Codes{142}) << m.name;
}

TEST_F(GroupCallTest, AMemberInvitedByAnotherEndsWhenItDoesNotJoinInTime) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  const im::SessionGuid id = Talk(a, b);
  // The member gets 20 seconds to join: at 19 nothing has ended, and one second later it ends with
  // 134 while the call with b goes on.
  Tell(b.account(), a, id, [](SignalingDataWriter &w) { w.WriteInvitedPeer("late", 20, false); });
  Advance(19);
  EXPECT_TRUE(a.EndCodes("late").empty());
  Advance(1);
  EXPECT_EQ(a.EndCodes("late"), Codes{134});
  EXPECT_TRUE(a.EndCodes(b.account()).empty());
}

// Only a member may speak for the group: a stranger who knows the group's id cannot bring
// anyone into the call.
TEST_F(GroupCallTest, AStrangerNamingTheGroupCannotInviteIntoIt) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  const im::SessionGuid id = Talk(a, b);
  // Setting up the call may already have counted inputs, so the test compares with the value taken
  // here instead of a fixed number.
  const uint64_t unexpected = a.input_counts().unexpected;
  Tell("8888", a, id, [](SignalingDataWriter &w) { w.WriteInvitedPeer("intruder", 60, false); });
  EXPECT_EQ(a.input_counts().unexpected, unexpected + 1);
  const std::vector<std::string> transports = a.transports_made();
  EXPECT_EQ(std::count(transports.begin(), transports.end(), "intruder"), 0);
  EXPECT_TRUE(a.Codes("intruder").empty());
  EXPECT_TRUE(a.EndCodes(b.account()).empty()) << "the call goes on";
}

TEST_F(GroupCallTest, MissedCallEndsTheRingingCallItNamesOrIsReported) {
  struct Case {
    const char *name;
    bool for_the_ringing_call;
  } cases[] = {{"the call that rings", true}, {"a call we never saw", false}};
  // Both accounts of a case share a number and each case gets a new pair: 200 and 300, then 201
  // and 301. End codes and missed calls of the first case therefore cannot show up in the second.
  int n = 0;
  for (const Case &c : cases) {
    CallPeer &a = net_.Add("20" + std::to_string(n));
    CallPeer &b = net_.Add("30" + std::to_string(n++));
    Ring(a, b);
    const im::SessionGuid id =
        c.for_the_ringing_call ? b.SessionId(a.account(), 2) : im::SessionGuid();
    net_.Inject(b.account(), kIncomingNative,
                "{\"type\":\"decline\",\"subtype\":\"missed\",\"user_id\":\"" + a.account() +
                    "\",\"sessionGuid\":\"" + id.ToString() + "\"}",
                a.account());
    net_.Settle();
    // Each case must have exactly one of the two effects: the ringing call ends with 128 and
    // nothing is reported, or it is left alone and one missed call is reported.
    EXPECT_EQ(b.EndCodes(a.account()), c.for_the_ringing_call ? Codes{128} : Codes{}) << c.name;
    EXPECT_EQ(b.missed_calls(), c.for_the_ringing_call ? 0u : 1u) << c.name;
  }
}

} // namespace
} // namespace voip2
