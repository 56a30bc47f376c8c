// Every way a call ends, between engines on the page's transport: each end code reaches the host's
// session event, the statistics sink and the sound manager once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "libvoip/voip2/call_peer_harness.h"
#include "libvoip/voip2/config.h"
#include "libvoip/voip2/protocol/signaling_data_writer.h"

namespace voip2 {
namespace {

using ::testing::_;
using ::testing::Return;

// Each way of ending a call is one row of a table, run on two new engines joined by the test
// network. A row's function brings the ending about and returns which engine and peer to look at.
// The loop then delivers the remaining messages and compares the codes recorded by the session
// event, the sound manager and the statistics. A separate test checks that a declined invite is
// not sent again.
class CallEndCodesTest : public CallFixture, public ::testing::Test {
public:
  // The configuration is shared by the whole process, so it is reset before each test; the waits
  // in the rows count on its default timeouts.
  CallEndCodesTest() : CallFixture(kAccountNative) { config::Config::Instance().ResetForTesting(); }

  // a calls b and b answers.
  void Answer(CallPeer &a, CallPeer &b) {
    Ring(a, b);
    b.engine().CallAccept(a.account());
    net_.Settle();
  }

  // An invite to `to` from a peer without an engine.
  void InviteFrom(const std::string &from, CallPeer &to, const std::string &signaling) {
    im::SessionGuid id;
    // A new id makes the invite a call of its own, even when the sender already has one with the
    // receiver.
    id.Generate();
    im::SessionAllocPrms allocation;
    allocation.relay_id = id;
    SendAs(from, to.account(), [&](ProtocolWriter &w) {
      w.WriteInvite(to.account(), id, signaling, allocation, false);
    });
  }
};

// Where an ending is reported: the engine whose session ended and that session's peer.
struct Ending {
  std::string engine;
  std::string peer;
};

// Rows that leave out the last field get session_made as true. Codes are compared as whole lists,
// so a missing, repeated or additional code fails the row.
TEST_F(CallEndCodesTest, EachEndingIsReportedOnceToEachPlace) {
  struct Case {
    const char *name;
    int32_t code;
    std::function<Ending(CallEndCodesTest &, CallPeer &a, CallPeer &b)> run;
    // A busy answer to an invite that made no session reaches the statistics only.
    bool session_made = true;
  } cases[] = {
      {"the peer declined", 128,
       [](CallEndCodesTest &t, CallPeer &a, CallPeer &b) {
         t.Ring(a, b);
         b.engine().CallDecline(a.account(), false, false);
         return Ending{a.account(), b.account()};
       }},
      {"another instance of the peer took the call", 129,
       [](CallEndCodesTest &t, CallPeer &a, CallPeer &b) {
         t.Ring(a, b);
         // The id is read from b's ringing event, code 2. The decline has to name the call that a
         // is making, since a message with another session id is dropped.
         const im::SessionGuid id = b.SessionId(a.account(), 2);
         t.net_.Inject(a.account(), kIncomingNative,
                       "{\"type\":\"decline\",\"subtype\":\"handled_by_another_instance\","
                       "\"user_id\":\"" +
                           b.account() + "\",\"sessionGuid\":\"" + id.ToString() + "\"}",
                       b.account());
         return Ending{a.account(), b.account()};
       }},
      {"the peer is busy", 130,
       [](CallEndCodesTest &t, CallPeer &a, CallPeer &b) {
         t.Ring(a, b);
         b.engine().CallDecline(a.account(), true, false);
         return Ending{a.account(), b.account()};
       }},
      {"the telephone gateway knows no such number", 131,
       [](CallEndCodesTest &t, CallPeer &a, CallPeer &) {
         const std::string number = "5550100@pstn";
         a.engine().CallStart(number);
         t.net_.Settle();
         a.ReportReady(number);
         t.net_.Settle();
         // Four characters with the trailing space and no terminating null, the form in which
         // OnRtcpApp takes the name.
         static const char kBye[4] = {'B', 'Y', 'E', ' '};
         // The call is still unanswered here. OnRtcpApp takes gateway signals while calling as
         // well as when active, and the text decides the reason passed on with the decline.
         a.ReportRtcpApp(number, kBye, "WRONG NUMBER");
         return Ending{a.account(), number};
       }},
      {"our invite was not answered", 132,
       [](CallEndCodesTest &t, CallPeer &a, CallPeer &b) {
         t.Ring(a, b);
         // The caller waits 60 seconds for an answer. The callee may stop ringing at the same
         // moment, so this row looks at the caller.
         t.Advance(60);
         return Ending{a.account(), b.account()};
       }},
      {"we did not answer an invite", 133,
       [](CallEndCodesTest &t, CallPeer &a, CallPeer &) {
         SignalingDataWriter signaling;
         // The invite itself sets how long a rings: nothing may have ended after 29 seconds, and
         // the 30th brings the code.
         signaling.WriteTimeoutSec(30);
         t.InviteFrom("ringer", a, signaling.ToString());
         t.Advance(29);
         EXPECT_TRUE(a.EndCodes("ringer").empty());
         t.Advance(1);
         return Ending{a.account(), "ringer"};
       }},
      {"a group member did not join in time", 134,
       [](CallEndCodesTest &t, CallPeer &a, CallPeer &) {
         SignalingDataWriter signaling;
         signaling.WriteTimeoutSec(30);
         ConfPeerMap members;
         // Naming the inviter is what the entry needs here; no engine exists for this member, so
         // it can never join.
         members["late"].invited_by = "host";
         signaling.WritePeerList(members);
         t.InviteFrom("host", a, signaling.ToString());
         a.engine().CallAccept("host");
         t.net_.Settle();
         // The host's media connects, so that the member's wait is the one that runs out and the
         // host's session can be seen to survive it.
         a.ReportConnected("host");
         t.Advance(29);
         EXPECT_TRUE(a.EndCodes("late").empty()) << "joining";
         t.Advance(1);
         EXPECT_TRUE(a.EndCodes("host").empty()) << "the host stays";
         return Ending{a.account(), "late"};
       }},
      {"the relay allocation never came", 135,
       [](CallEndCodesTest &t, CallPeer &a, CallPeer &b) {
         t.net_.WithholdAllocations(true);
         a.engine().CallStart(b.account());
         t.net_.Settle();
         t.Advance(25);
         // The network is shared by the rows, so allocations are turned on again for the calls
         // that follow.
         t.net_.WithholdAllocations(false);
         return Ending{a.account(), b.account()};
       }},
      {"the media never connected", 136,
       [](CallEndCodesTest &t, CallPeer &a, CallPeer &b) {
         t.Answer(a, b);
         // Neither side reports its media as connected, and 45 seconds is the limit for that. The
         // check is made on b, whose code comes from its own timer.
         t.Advance(45);
         return Ending{b.account(), a.account()};
       }},
      {"the media did not come back", 137,
       [](CallEndCodesTest &t, CallPeer &a, CallPeer &b) {
         t.Answer(a, b);
         t.Connect(a, b);
         // The loss arms a timer of 30 seconds, a shorter wait than the 45 allowed for the first
         // connection: 29 pass without an ending and one more ends the call.
         b.ReportDisconnected(a.account());
         t.net_.Settle();
         t.Advance(29);
         EXPECT_TRUE(b.EndCodes(a.account()).empty()) << "still waiting";
         t.Advance(1);
         return Ending{b.account(), a.account()};
       }},
      {"no session for an account type without a writer", 138,
       [](CallEndCodesTest &t, CallPeer &a, CallPeer &b) {
         a.engine().SetAccount(a.account(), static_cast<AccountType>(4));
         a.engine().CallStart(b.account());
         t.net_.Settle();
         return Ending{a.account(), b.account()};
       }},
      {"the transport could not be made", 139,
       [](CallEndCodesTest &t, CallPeer &a, CallPeer &b) {
         // This default stays in force on a's transport. It needs no undoing, as the next row gets
         // engines of its own.
         ON_CALL(a.transport(), CreateTransport(_, _, _, _, _, _, _)).WillByDefault(Return(false));
         a.engine().CallStart(b.account());
         t.net_.Settle();
         return Ending{a.account(), b.account()};
       }},
      {"the peer's codecs were refused", 140,
       [](CallEndCodesTest &t, CallPeer &a, CallPeer &b) {
         t.Ring(a, b);
         // The invite's own codecs went in as it rang; the accept applies them again.
         ON_CALL(b.codec(), UpdatePeerCodecs(_, _)).WillByDefault(Return(false));
         b.engine().CallAccept(a.account());
         t.net_.Settle();
         EXPECT_EQ(a.EndCodes(b.account()), std::vector<int32_t>{128}) << "b declined";
         return Ending{b.account(), a.account()};
       }},
      {"we declined as busy", 141,
       [](CallEndCodesTest &t, CallPeer &a, CallPeer &b) {
         t.Ring(a, b);
         // The same step as in the row for a busy peer, seen from the other side: the caller
         // records 130 and the engine that declined records 141.
         b.engine().CallDecline(a.account(), true, false);
         return Ending{b.account(), a.account()};
       }},
      {"busy answer to a second call from a peer we talk to", 141,
       [](CallEndCodesTest &t, CallPeer &a, CallPeer &b) {
         t.Answer(a, b);
         // The second invite has a new id, so it is not taken for a repeat. It is refused without
         // a session, which leaves the 141 in the statistics as its one trace.
         t.InviteFrom(a.account(), b, "");
         EXPECT_TRUE(b.EndCodes(a.account()).empty()) << "the running call stays";
         return Ending{b.account(), a.account()};
       },
       false},
      {"we hung up", 142,
       [](CallEndCodesTest &t, CallPeer &a, CallPeer &b) {
         t.Answer(a, b);
         a.engine().CallStopAll();
         return Ending{a.account(), b.account()};
       }},
  };
  int n = 0;
  for (const Case &c : cases) {
    // Both names use the same number and the second raises it: a0 and b0, then a1 and b1. New
    // accounts keep the codes of one row out of the next.
    CallPeer &a = net_.Add("a" + std::to_string(n));
    CallPeer &b = net_.Add("b" + std::to_string(n++));
    const Ending ending = c.run(*this, a, b);
    // A row may return with messages still on their way, so they are delivered before the codes
    // are read.
    net_.Settle();
    CallPeer &engine = net_.peer(ending.engine);
    const std::vector<int32_t> once{c.code};
    const std::vector<int32_t> none;
    EXPECT_EQ(engine.EndCodes(ending.peer), c.session_made ? once : none)
        << c.name << ": session event";
    EXPECT_EQ(engine.SoundEndCodes(ending.peer), c.session_made ? once : none)
        << c.name << ": sound";
    EXPECT_EQ(net_.StatEndCodes(ending.engine, ending.peer), std::vector<int>{c.code})
        << c.name << ": statistics";
  }
}

// With acknowledgements on and the invite's confirmation held back, the invite still counts as
// undelivered when the decline arrives. Ending the call must also stop its resending, or b would
// ring for a call it has refused.
TEST_F(CallEndCodesTest, AnInviteStillUnconfirmedIsNotResentOnceThePeerDeclined) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  a.engine().EnableMessageAcks();
  net_.HoldConfirmationOf("\"type\":\"invite\"");
  Ring(a, b);
  b.engine().CallDecline(a.account(), false, false);
  net_.Settle();
  ASSERT_EQ(a.EndCodes(b.account()), std::vector<int32_t>{128});
  // Time passes after the decline so that a pending resend would show up as a second ringing event
  // at b.
  Advance(10);
  const std::vector<int32_t> codes = b.Codes(a.account());
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 2), 1) << "the declined call rang again";
}

} // namespace
} // namespace voip2
