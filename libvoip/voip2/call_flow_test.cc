// Calls between engines in one process, for every account type the network can carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "libvoip/voip2/call_peer_harness.h"
#include "libvoip/voip2/config.h"
#include "libvoip/voip2/protocol/signaling_data_writer.h"

namespace voip2 {
namespace {

using Codes = std::vector<int32_t>;

// Whole calls are played between engines in one process, and the tests read the event codes each
// engine recorded for a peer. The suite is run once per account type, as the message formats
// differ in what they can carry. A test rings, accepts or declines through the engines, has Settle
// deliver the messages, and moves the clock with Advance. Timeouts are checked on both sides of
// their limit, one second before and at it. Many tests finish by checking that each call was ended
// once.
bool Has(const Codes &codes, int32_t code) {
  for (int32_t c : codes)
    if (c == code)
      return true;
  return false;
}

// A fixed, well-formed id that stands for a call nobody made. The check on parsing matters,
// because an id that failed to parse would make the tests using it pass or fail for the wrong
// reason.
im::SessionGuid OtherId() {
  im::SessionGuid id;
  EXPECT_TRUE(id.FromString("0123456789abcdef0123456789abcdef"));
  return id;
}

class CallFlowTest : public CallFixture, public ::testing::TestWithParam<AccountType> {
protected:
  // GoogleTest sets the parameter before it builds the test object, so the fixture can already
  // take its account type here. The reset restores the default timeouts that the waits below are
  // written for.
  CallFlowTest() : CallFixture(GetParam()) { config::Config::Instance().ResetForTesting(); }
};

// Follows one call through its codes: 0 when a starts it, 6 when b accepts, 4 or 5 when a hears of
// that, and 21 on both sides once the media connects.
TEST_P(CallFlowTest, CallRingAcceptActiveStop) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Ring(a, b);
  EXPECT_TRUE(Has(a.Codes("1002"), 0)) << "outgoing call started";
  b.engine().CallAccept("1001");
  net_.Settle();
  EXPECT_TRUE(Has(b.Codes("1001"), 6)) << "b accepted";
  // Trelo accepts always read as video.
  EXPECT_TRUE(Has(a.Codes("1002"), 4) || Has(a.Codes("1002"), 5)) << "a learns of the accept";
  Connect(a, b);
  EXPECT_TRUE(Has(a.Codes("1002"), 21));
  EXPECT_TRUE(Has(b.Codes("1001"), 21));
  a.engine().CallStopAll();
  net_.Settle();
  // The side that hangs up records 142, and the other receives that as a decline, 128.
  EXPECT_EQ(a.EndCodes("1002"), Codes{142});
  EXPECT_EQ(b.EndCodes("1001"), Codes{128});
  // Two records for one call, because each side reports its own ending.
  EXPECT_EQ(net_.ended_calls().size(), 2u);
  ExpectEachCallEndedOnce();
}

// The display is held from the first ring on, before anyone accepts, and on both sides. Stopping
// at a has to release b's as well, through the message that ends b's session.
TEST_P(CallFlowTest, DisplayStaysOnWhileAnySessionExists) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  EXPECT_FALSE(a.DisplayKeptOn());
  Ring(a, b);
  EXPECT_TRUE(a.DisplayKeptOn()) << "calling";
  EXPECT_TRUE(b.DisplayKeptOn()) << "ringing";
  b.engine().CallAccept("1001");
  net_.Settle();
  a.engine().CallStopAll();
  net_.Settle();
  EXPECT_FALSE(a.DisplayKeptOn());
  EXPECT_FALSE(b.DisplayKeptOn());
}

TEST_P(CallFlowTest, DeclineEndsBothSides) {
  // A Brel decline carries no busy indication.
  const int32_t caller_busy_code = GetParam() == kAccountBrel ? 128 : 130;
  // Each row gives the code on both sides. A busy decline is 141 at b and 130 at a, but on Brel
  // the caller sees a plain 128.
  struct Case {
    const char *name;
    bool busy;
    int32_t callee_code;
    int32_t caller_code;
  } cases[] = {
      {"declined", false, 142, 128},
      {"busy", true, 141, caller_busy_code},
  };
  int n = 0;
  for (const Case &c : cases) {
    CallPeer &a = net_.Add("20" + std::to_string(n));
    CallPeer &b = net_.Add("30" + std::to_string(n++));
    Ring(a, b);
    b.engine().CallDecline(a.account(), c.busy, false);
    net_.Settle();
    EXPECT_EQ(b.EndCodes(a.account()), Codes{c.callee_code}) << c.name;
    EXPECT_EQ(a.EndCodes(b.account()), Codes{c.caller_code}) << c.name;
  }
  ExpectEachCallEndedOnce();
}

TEST_P(CallFlowTest, UnansweredCallEndsWhenTheAcceptTimerFires) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Ring(a, b);
  Advance(59);
  EXPECT_TRUE(a.EndCodes("1002").empty());
  Advance(1);
  EXPECT_EQ(a.EndCodes("1002"), Codes{132});
  // b's ring timer runs out at the same moment: either it or the caller's decline ends b.
  const Codes b_codes = b.EndCodes("1001");
  // Asserted and not merely expected, since the next line reads the first element and an empty
  // list has none.
  ASSERT_EQ(b_codes.size(), 1u);
  EXPECT_TRUE(b_codes[0] == 133 || b_codes[0] == 128) << b_codes[0];
  ExpectEachCallEndedOnce();
}

TEST_P(CallFlowTest, AllocationThatNeverArrivesEndsAfterTheRetries) {
  CallPeer &a = net_.Add("1001");
  // The callee exists, so the missing allocation is the one thing that can end this call.
  net_.Add("1002");
  net_.WithholdAllocations(true);
  a.engine().CallStart("1002");
  net_.Settle();
  Advance(24);
  EXPECT_TRUE(a.EndCodes("1002").empty());
  Advance(1);
  EXPECT_EQ(a.EndCodes("1002"), Codes{135});
  // The five requests span 25 seconds in total: after 24 the call is still waiting, and at 25 it
  // is given up.
  EXPECT_EQ(net_.allocation_requests(), 5u);
  ExpectEachCallEndedOnce();
}

// The first call starts at 0 and is declined; the second starts at 10. At 60 the first timer fires
// while the second call has waited 50 seconds, and the session it finds under the same peer must
// be left alone.
TEST_P(CallFlowTest, StaleAcceptTimerOfAReplacedCallDoesNothing) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Ring(a, b);
  b.engine().CallDecline("1001", false, false);
  net_.Settle();
  ASSERT_EQ(a.EndCodes("1002"), Codes{128});
  Advance(10);
  Ring(a, b);
  Advance(50); // the first call's accept timer fires now
  EXPECT_EQ(a.EndCodes("1002"), Codes{128});
  Advance(10);
  // The list runs over both calls with the peer: 128 from the declined one, then 132 when the
  // second call reaches its own 60 seconds at 70.
  EXPECT_EQ(a.EndCodes("1002"), (Codes{128, 132}));
  ExpectEachCallEndedOnce();
}

// The two limits differ: 44 + 1 makes 45 seconds for media that never connected, and 29 + 1 makes
// 30 for media that was lost.
TEST_P(CallFlowTest, MediaThatNeverConnectsOrDoesNotComeBackEndsTheCall) {
  struct Case {
    const char *name;
    bool connect_first;
    int wait_before;
    int wait_after;
    int32_t code;
  } cases[] = {
      {"never connects", false, 44, 1, 136},
      {"lost and not back", true, 29, 1, 137},
  };
  int n = 0;
  for (const Case &c : cases) {
    CallPeer &a = net_.Add("40" + std::to_string(n));
    CallPeer &b = net_.Add("50" + std::to_string(n++));
    Ring(a, b);
    b.engine().CallAccept(a.account());
    net_.Settle();
    if (c.connect_first) {
      Connect(a, b);
      // Just b loses its media; a still counts itself as connected and ends because b does.
      b.ReportDisconnected(a.account());
      net_.Settle();
      EXPECT_TRUE(Has(b.Codes(a.account()), 20)) << c.name;
    }
    Advance(c.wait_before);
    EXPECT_TRUE(b.EndCodes(a.account()).empty()) << c.name;
    Advance(c.wait_after);
    EXPECT_EQ(b.EndCodes(a.account()), Codes{c.code}) << c.name;
    // The caller's code is left open and just one ending is required, since its own timer or b's
    // message may come first.
    EXPECT_EQ(a.EndCodes(b.account()).size(), 1u) << c.name;
  }
  ExpectEachCallEndedOnce();
}

// The media is lost at 0 and back at 20, so the timer armed by the loss fires at 30 on a connected
// call. The wait runs on to 80 to show that it did nothing.
TEST_P(CallFlowTest, ReconnectWithinTheTimeoutKeepsTheCall) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Ring(a, b);
  b.engine().CallAccept("1001");
  net_.Settle();
  Connect(a, b);
  b.ReportDisconnected("1001");
  net_.Settle();
  Advance(20);
  b.ReportConnected("1001");
  net_.Settle();
  Advance(60);
  EXPECT_TRUE(b.EndCodes("1001").empty());
  const Codes codes = b.Codes("1001");
  // Code 21 appears for the first connection and again for the return, with a single 20 for the
  // loss between them.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 21), 2);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 20), 1);
}

TEST_P(CallFlowTest, GroupCallAddsAPeerAndTellsTheOthersWhenOneLeaves) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  CallPeer &c = net_.Add("1003");
  Ring(a, b);
  b.engine().CallAccept("1001");
  net_.Settle();
  Connect(a, b);

  // a is already talking to b, so ringing c makes this a group call. b prepares a transport for c
  // before c has accepted, and c's invite tells it of b.
  Ring(a, c);
  EXPECT_EQ(b.transports_made().back(), "1003") << "b learned of c from a";
  EXPECT_EQ(c.engine().GetSessionPeers("1001"), std::vector<std::string>{"1002"});
  c.engine().CallAccept("1001");
  net_.Settle();
  EXPECT_TRUE(Has(c.Codes("1002"), 9)) << "c made its session with b, whose video a announced";
  EXPECT_TRUE(Has(b.Codes("1003"), 8)) << "b made its session with c";
  Connect(b, c);
  Connect(a, c);
  // A minute outlasts the 45 seconds allowed for media and the 60 for an answer, so a session
  // between b and c that was left half made would have ended by now.
  Advance(60);
  EXPECT_TRUE(c.EndCodes("1002").empty()) << "b confirmed c";
  EXPECT_TRUE(b.EndCodes("1003").empty());

  // One removal ends three sessions: a with c, b with c, and c with both others as seen from its
  // side. The call between a and b has to go on.
  a.engine().CallDecline("1003", false, true);
  net_.Settle();
  EXPECT_EQ(a.EndCodes("1003"), Codes{142});
  EXPECT_EQ(b.EndCodes("1003"), Codes{128}) << "a told b that c left";
  EXPECT_EQ(c.EndCodes("1001"), Codes{128});
  EXPECT_EQ(c.EndCodes("1002"), Codes{128});
  EXPECT_TRUE(a.EndCodes("1002").empty());
  EXPECT_TRUE(b.EndCodes("1001").empty());
  ExpectEachCallEndedOnce();
}

// An empty sender text is accepted and a wrong one is not: the forged invite must leave b without
// a ringing event and raise its wrong_sender count by one.
TEST_P(CallFlowTest, SenderTextMustNameThePeerTheMessageSpeaksFor) {
  using Text = CallNetwork::SenderText;
  struct Case {
    const char *name;
    Text text;
    bool rings;
    uint64_t dropped_for_sender;
  } cases[] = {
      {"the peer itself", Text::kTrue, true, 0},
      {"no sender text, as on the page path", Text::kEmpty, true, 0},
      {"someone else", Text::kForged, false, 1},
  };
  int n = 0;
  for (const Case &c : cases) {
    CallPeer &a = net_.Add("60" + std::to_string(n));
    CallPeer &b = net_.Add("70" + std::to_string(n++));
    net_.SetSenderText(c.text);
    a.engine().CallStart(b.account());
    net_.Settle();
    a.ReportReady(b.account());
    net_.Settle();
    EXPECT_EQ(Has(b.Codes(a.account()), 2), c.rings) << c.name;
    // Read before the calls are stopped, because the messages sent by stopping go out under the
    // same sender text and could change the count.
    EXPECT_EQ(b.input_counts().wrong_sender, c.dropped_for_sender) << c.name;
    b.engine().CallStopAll();
    a.engine().CallStopAll();
    net_.Settle();
  }
}

// Messages that do not fit the call they name change nothing and leave no session behind.
TEST_P(CallFlowTest, MessagesThatDoNotFitTheCallAreDropped) {
  struct Case {
    const char *name;
    // Sent while a and b are in an active call whose id is `id`.
    std::function<void(CallFixture &, CallPeer &a, CallPeer &b, const im::SessionGuid &id)> send;
    // Which engine should count it as unexpected.
    bool counted_by_a;
  } cases[] = {
      {"signalling data for another session",
       [](CallFixture &f, CallPeer &a, CallPeer &b, const im::SessionGuid &) {
         // Right peer, wrong id: the session is found, but the message belongs to another call.
         f.SendAs(b.account(), a.account(),
                  [&](ProtocolWriter &w) { w.WriteTransportMsg(a.account(), OtherId(), "{}\n"); });
       },
       true},
      {"an accept for a call that is no longer calling",
       [](CallFixture &f, CallPeer &a, CallPeer &b, const im::SessionGuid &id) {
         // Peer and id both fit, and the state alone rules the message out, as a has been active
         // since the first accept.
         f.SendAs(b.account(), a.account(),
                  [&](ProtocolWriter &w) { w.WriteAccept(a.account(), id, "", false); });
       },
       true},
      {"signalling data from a peer that is not in the call",
       [](CallFixture &f, CallPeer &a, CallPeer &, const im::SessionGuid &id) {
         // Here the id is the real one and the sender is the stranger, so knowing a call's id must
         // not be enough to take part in it.
         f.SendAs("8888", a.account(),
                  [&](ProtocolWriter &w) { w.WriteTransportMsg(a.account(), id, "{}\n"); });
       },
       true},
      {"an accept from a peer that is not in the call",
       [](CallFixture &f, CallPeer &a, CallPeer &, const im::SessionGuid &id) {
         f.SendAs("8888", a.account(),
                  [&](ProtocolWriter &w) { w.WriteAccept(a.account(), id, "", false); });
       },
       true},
      {"a group join from a peer the call does not know",
       [](CallFixture &f, CallPeer &, CallPeer &b, const im::SessionGuid &id) {
         SignalingDataWriter add_me;
         add_me.WriteAddMe(true, false, 45);
         f.SendAs("8888", b.account(), [&](ProtocolWriter &w) {
           w.WriteTransportMsg(b.account(), id, add_me.ToString());
         });
       },
       false},
  };
  int n = 0;
  for (const Case &c : cases) {
    CallPeer &a = net_.Add("80" + std::to_string(n));
    CallPeer &b = net_.Add("90" + std::to_string(n++));
    Ring(a, b);
    b.engine().CallAccept(a.account());
    net_.Settle();
    Connect(a, b);
    // Taken from b's accept event, code 6, so it is the id of the call now active.
    const im::SessionGuid id = b.SessionId(a.account(), 6);
    const Codes a_before = a.Codes(b.account());
    const Codes b_before = b.Codes(a.account());
    // Setting up the call may itself have raised the counter, so the test compares the difference
    // and expects exactly one more.
    const uint64_t unexpected_before = (c.counted_by_a ? a : b).input_counts().unexpected;
    c.send(*this, a, b, id);
    EXPECT_EQ(a.Codes(b.account()), a_before) << c.name;
    EXPECT_EQ(b.Codes(a.account()), b_before) << c.name;
    EXPECT_TRUE(a.Codes("8888").empty()) << c.name;
    EXPECT_TRUE(b.Codes("8888").empty()) << c.name;
    EXPECT_EQ((c.counted_by_a ? a : b).input_counts().unexpected, unexpected_before + 1) << c.name;
    // A session for the stranger would have asked for a transport, so its absence here shows that
    // none was begun, even one that reported no event.
    const std::vector<std::string> transports = b.transports_made();
    EXPECT_EQ(std::count(transports.begin(), transports.end(), "8888"), 0)
        << c.name << ": no session for the stranger";
  }
}

// The id decides: an invite with the id of the running call is a repeat and is ignored, while a
// different id is another call and is answered busy. This must hold before and after b has
// accepted.
TEST_P(CallFlowTest, RepeatedInviteIsIgnoredAndAnotherFromTheSamePeerIsAnsweredBusy) {
  struct Case {
    const char *name;
    bool answered; // b accepted before the second invite came
    bool same_id;
    bool busy;
  } cases[] = {
      {"repeat while ringing", false, true, false},
      {"repeat while active", true, true, false},
      {"another call while ringing", false, false, true},
      {"another call while active", true, false, true},
  };
  int n = 0;
  for (const Case &c : cases) {
    CallPeer &a = net_.Add("11" + std::to_string(n));
    CallPeer &b = net_.Add("12" + std::to_string(n++));
    Ring(a, b);
    if (c.answered) {
      b.engine().CallAccept(a.account());
      net_.Settle();
    }
    // Code 2 marks b's first ringing event, whose id the repeat rows reuse.
    const im::SessionGuid id = c.same_id ? b.SessionId(a.account(), 2) : OtherId();
    im::SessionAllocPrms allocation;
    allocation.relay_id = id;
    SendAs(a.account(), b.account(),
           [&](ProtocolWriter &w) { w.WriteInvite(b.account(), id, "", allocation, false); });
    const Codes codes = b.Codes(a.account());
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 2), 1) << c.name << ": rang once";
    EXPECT_TRUE(b.EndCodes(a.account()).empty()) << c.name << ": the running call stays";
    EXPECT_TRUE(a.EndCodes(b.account()).empty()) << c.name;
    const std::vector<int> ended = net_.StatEndCodes(b.account(), a.account());
    // The four rows differ here alone: a busy answer adds a 141 to the statistics, while a repeat
    // leaves no record.
    EXPECT_EQ(ended, c.busy ? std::vector<int>{141} : std::vector<int>{}) << c.name;
  }
}

// The sender has no session with a and the id names no call. On Brel such a decline counts as one
// missed call, on the other account types as none, and no type gets a session event from it.
TEST_P(CallFlowTest, DeclineFromAPeerWithoutACallIsAMissedCallOnlyOnBrel) {
  CallPeer &a = net_.Add("1001");
  SendAs("7777", a.account(),
         [&](ProtocolWriter &w) { w.WriteDecline(a.account(), OtherId(), "", false); });
  EXPECT_EQ(a.missed_calls(), GetParam() == kAccountBrel ? 1u : 0u);
  EXPECT_TRUE(a.Codes("7777").empty());
}

// The last argument names each instance after its account type, so a failure shows which one
// broke. GoogleTest needs these names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(AccountTypes, CallFlowTest,
                         ::testing::Values(kAccountSefa, kAccountBrel, kAccountNative,
                                           kAccountTrelo),
                         [](const ::testing::TestParamInfo<AccountType> &info) {
                           return AccountTypeName(info.param);
                         });

} // namespace
} // namespace voip2
