// Calls between engines in one process, for every account type the network can carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "libvoip/voip2/call_peer_harness.h"
#include "libvoip/voip2/config.h"
#include "testing/fake_clock.h"

namespace voip2 {
namespace {

using Codes = std::vector<int32_t>;

bool Has(const Codes &codes, int32_t code) {
  for (int32_t c : codes)
    if (c == code)
      return true;
  return false;
}

class CallFlowTest : public ::testing::TestWithParam<AccountType> {
protected:
  CallFlowTest() { config::Config::Instance().ResetForTesting(); }

  // a calls b and b's phone rings.
  void Ring(CallPeer &a, CallPeer &b) {
    a.engine().CallStart(b.account());
    net_.Settle();
    ASSERT_EQ(a.transports_made().back(), b.account());
    a.ReportReady(b.account());
    net_.Settle();
    ASSERT_TRUE(Has(b.Codes(a.account()), 2)) << "b rings";
  }

  void Connect(CallPeer &a, CallPeer &b) {
    a.ReportConnected(b.account());
    b.ReportConnected(a.account());
    net_.Settle();
  }

  // Every call the statistics sink saw end, ended once.
  void ExpectEachCallEndedOnce() {
    for (const auto &call : net_.ended_calls())
      EXPECT_EQ(call.second.size(), 1u) << "call " << call.first;
  }

  void Advance(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      clock_.AdvanceTimeMillis(1000);
      net_.Settle();
    }
  }

  talk_base::ScopedFakeClock clock_;
  CallNetwork net_{GetParam()};
};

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
  EXPECT_EQ(a.EndCodes("1002"), Codes{142});
  EXPECT_EQ(b.EndCodes("1001"), Codes{128});
  EXPECT_EQ(net_.ended_calls().size(), 2u);
  ExpectEachCallEndedOnce();
}

TEST_P(CallFlowTest, DeclineEndsBothSides) {
  struct Case {
    const char *name;
    bool busy;
    int32_t callee_code;
    int32_t caller_code;
  } cases[] = {
      {"declined", false, 142, 128},
      {"busy", true, 141, 130},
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
  ASSERT_EQ(b_codes.size(), 1u);
  EXPECT_TRUE(b_codes[0] == 133 || b_codes[0] == 128) << b_codes[0];
  ExpectEachCallEndedOnce();
}

TEST_P(CallFlowTest, AllocationThatNeverArrivesEndsAfterTheRetries) {
  CallPeer &a = net_.Add("1001");
  net_.Add("1002");
  net_.WithholdAllocations(true);
  a.engine().CallStart("1002");
  net_.Settle();
  Advance(24);
  EXPECT_TRUE(a.EndCodes("1002").empty());
  Advance(1);
  EXPECT_EQ(a.EndCodes("1002"), Codes{135});
  EXPECT_EQ(net_.allocation_requests(), 5u);
  ExpectEachCallEndedOnce();
}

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
  EXPECT_EQ(a.EndCodes("1002"), (Codes{128, 132}));
  ExpectEachCallEndedOnce();
}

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
      b.ReportDisconnected(a.account());
      net_.Settle();
      EXPECT_TRUE(Has(b.Codes(a.account()), 20)) << c.name;
    }
    Advance(c.wait_before);
    EXPECT_TRUE(b.EndCodes(a.account()).empty()) << c.name;
    Advance(c.wait_after);
    EXPECT_EQ(b.EndCodes(a.account()), Codes{c.code}) << c.name;
    EXPECT_EQ(a.EndCodes(b.account()).size(), 1u) << c.name;
  }
  ExpectEachCallEndedOnce();
}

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

  Ring(a, c);
  EXPECT_EQ(b.transports_made().back(), "1003") << "b learned of c from a";
  EXPECT_EQ(c.engine().GetSessionPeers("1001"), std::vector<std::string>{"1002"});
  c.engine().CallAccept("1001");
  net_.Settle();
  EXPECT_TRUE(Has(c.Codes("1002"), 9)) << "c made its session with b, whose video a announced";
  EXPECT_TRUE(Has(b.Codes("1003"), 8)) << "b made its session with c";
  Connect(b, c);
  Connect(a, c);
  Advance(60);
  EXPECT_TRUE(c.EndCodes("1002").empty()) << "b confirmed c";
  EXPECT_TRUE(b.EndCodes("1003").empty());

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

INSTANTIATE_TEST_SUITE_P(AccountTypes, CallFlowTest,
                         ::testing::Values(kAccountNative, kAccountTrelo),
                         [](const ::testing::TestParamInfo<AccountType> &info) {
                           switch (info.param) {
                           case kAccountNative:
                             return std::string("Native");
                           case kAccountTrelo:
                             return std::string("Trelo");
                           default:
                             return std::string("Other");
                           }
                         });

} // namespace
} // namespace voip2
