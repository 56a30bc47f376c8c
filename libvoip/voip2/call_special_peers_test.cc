// Calls that take other roads than a call between two people: telephone numbers reached through
// the gateway, the local mask peer, media that arrives before the answer, and the reports of a
// running call's quality.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "libvoip/voip2/call_peer_harness.h"
#include "libvoip/voip2/config.h"

namespace voip2 {
namespace {

using ::testing::_;
using ::testing::AnyNumber;
using ::testing::StrEq;

using Codes = std::vector<int32_t>;

constexpr char kNumber[] = "5550100@pstn";
constexpr char kMask[] = "@Lumo";

bool Has(const Codes &codes, int32_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

class SpecialPeersTest : public CallFixture, public ::testing::Test {
protected:
  SpecialPeersTest() : CallFixture(kAccountNative) { config::Config::Instance().ResetForTesting(); }

  // a's call to the number reaches the gateway through the relay.
  void CallNumber(CallPeer &a) {
    a.engine().CallStart(kNumber);
    net_.Settle();
    a.ReportReady(kNumber);
    net_.Settle();
  }
};

TEST_F(SpecialPeersTest, TelephoneCallAsksForTheNumberAloneAndHangsUpOnTheMediaPath) {
  CallPeer &a = net_.Add("1001");
  CallNumber(a);
  EXPECT_EQ(net_.allocation_peers(), std::vector<std::string>{"5550100"});
  EXPECT_TRUE(Has(a.Codes(kNumber), 0)) << "started";
  EXPECT_CALL(a.transport(), SendRtcpApp(kNumber, 0, _, _, 16u)).Times(5);
  a.engine().CallStopAll();
  net_.Settle();
  EXPECT_EQ(a.EndCodes(kNumber), Codes{142});
  EXPECT_TRUE(net_.unreachable().empty()) << "no invite and no decline message for a number";
}

TEST_F(SpecialPeersTest, TelephoneAllocationIsNotRetried) {
  CallPeer &a = net_.Add("1001");
  net_.WithholdAllocations(true);
  a.engine().CallStart(kNumber);
  net_.Settle();
  Advance(4);
  EXPECT_TRUE(a.EndCodes(kNumber).empty());
  Advance(1);
  EXPECT_EQ(a.EndCodes(kNumber), Codes{135});
  EXPECT_EQ(net_.allocation_requests(), 1u);
}

TEST_F(SpecialPeersTest, GatewaySignalsEndOrAnswerTheCall) {
  struct Case {
    const char *name;
    const char *packet; // the RTCP APP name
    const char *data;
    int32_t code; // the end code, or 4 when the call was answered
  } cases[] = {
      {"busy", "BYE ", "BUSY", 130},
      {"wrong number", "BYE ", "WRONG NUMBER", 131},
      {"hung up", "BYE ", "", 128},
      {"answered", "TALK", "", 4},
  };
  int n = 0;
  for (const Case &c : cases) {
    CallPeer &a = net_.Add("10" + std::to_string(n++));
    CallNumber(a);
    a.ReportRtcpApp(kNumber, c.packet, c.data);
    net_.Settle();
    if (c.code == 4) {
      EXPECT_TRUE(Has(a.Codes(kNumber), 4)) << c.name;
      EXPECT_TRUE(a.EndCodes(kNumber).empty()) << c.name;
    } else {
      EXPECT_EQ(a.EndCodes(kNumber), Codes{c.code}) << c.name;
    }
  }
}

TEST_F(SpecialPeersTest, TonesOnlyForTelephoneCalls) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Ring(a, b);
  CallNumber(a);
  EXPECT_CALL(a.sound(), PlayDtmfTone(5, 100, 10)).Times(1);
  a.engine().SendDtmf(kNumber, 5, 100, 10);
  a.engine().SendDtmf(b.account(), 6, 100, 10);
  a.engine().SendDtmf("5550199@pstn", 7, 100, 10);
  net_.Settle();
}

TEST_F(SpecialPeersTest, MaskPeerAndCallsReplaceEachOther) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Ring(a, b);
  b.engine().CallAccept(a.account());
  net_.Settle();

  EXPECT_CALL(a.sound(), EndPeerSoundState(StrEq(kMask), _)).Times(0);
  EXPECT_CALL(a.sound(), EndPeerSoundState(StrEq(b.account()), _)).Times(AnyNumber());
  a.engine().CallStart(kMask);
  net_.Settle();
  EXPECT_EQ(a.EndCodes(b.account()), Codes{142}) << "the mask declines the running call";
  EXPECT_EQ(b.EndCodes(a.account()), Codes{128});
  EXPECT_TRUE(Has(a.Codes(kMask), 1) || Has(a.Codes(kMask), 0));

  const size_t sent_before = net_.unreachable().size();
  Ring(a, b);
  EXPECT_EQ(a.EndCodes(kMask), Codes{142}) << "a call ends the mask";
  EXPECT_EQ(net_.unreachable().size(), sent_before) << "the mask peer is never written to";
}

TEST_F(SpecialPeersTest, OnlyTheWholeIdIsTheMaskPeer) {
  CallPeer &a = net_.Add("1001");
  a.engine().CallStart("x@Lumo");
  net_.Settle();
  EXPECT_EQ(net_.allocation_peers(), std::vector<std::string>{"x@Lumo"}) << "an ordinary call";
}

TEST_F(SpecialPeersTest, EarlyMediaAnswersTheCall) {
  struct Case {
    const char *name;
    std::string packet;
    bool answers;
  } cases[] = {
      {"RTP of an ordinary payload", std::string("\x80\x00", 2), true},
      {"a one-byte packet", std::string("\x80", 1), true},
      {"payload type 69 looks like RTCP but is media", std::string("\x80\xC5", 2), true},
      {"an RTCP sender report", std::string("\x80\xC8", 2), false},
  };
  int n = 0;
  for (const Case &c : cases) {
    CallPeer &a = net_.Add("20" + std::to_string(n));
    CallPeer &b = net_.Add("30" + std::to_string(n++));
    Ring(a, b);
    a.ReceiveMedia(b.account(), true, c.packet);
    net_.Settle();
    EXPECT_EQ(Has(a.Codes(b.account()), 4), c.answers) << c.name;
    EXPECT_FALSE(Has(a.Codes(b.account()), 48)) << c.name << ": early media keeps group calls";
  }
}

TEST_F(SpecialPeersTest, AnAnswerWithoutTimeOutComesFromAPeerWithoutGroupCalls) {
  struct Case {
    const char *name;
    std::string signaling;
    bool group_calls;
  } cases[] = {
      {"with a time-out", "{\"timeoutSec\":45}\n", true},
      {"without", "", false},
  };
  int n = 0;
  for (const Case &c : cases) {
    CallPeer &a = net_.Add("40" + std::to_string(n));
    CallPeer &b = net_.Add("50" + std::to_string(n++));
    Ring(a, b);
    const im::SessionGuid id = b.SessionId(a.account(), 2);
    SendAs(b.account(), a.account(),
           [&](ProtocolWriter &w) { w.WriteAccept(a.account(), id, c.signaling, false); });
    EXPECT_TRUE(Has(a.Codes(b.account()), 4)) << c.name;
    EXPECT_EQ(Has(a.Codes(b.account()), 48), !c.group_calls) << c.name;
  }
}

TEST_F(SpecialPeersTest, TheRunningCallHearsWhenTheEngineStopsTheCamera) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  CallPeer &c = net_.Add("1003");
  ON_CALL(a.camera(), CurrentDeviceId()).WillByDefault(::testing::Return("cam"));
  Ring(a, b);
  Ring(a, c);
  c.engine().CallAccept(a.account());
  net_.Settle();
  Connect(a, c);
  a.engine().EnableOutgoingVideo(true);
  net_.Settle();
  // The camera decision runs again when the unanswered call to b times out meanwhile.
  EXPECT_CALL(a.camera(), StopCamera()).Times(::testing::AtLeast(1));
  clock_.AdvanceTimeMillis(Voip2Impl::kCameraAutoStopMs);
  a.ReportVideoEngineEvent();
  net_.Settle();
  EXPECT_TRUE(Has(a.Codes(c.account()), 49)) << "the active call";
  EXPECT_FALSE(Has(a.Codes(b.account()), 49)) << "a call that still rings at the other end";
}

TEST_F(SpecialPeersTest, ARelayConfigurationForARunningCallGoesToItsTransport) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Ring(a, b);
  struct Case {
    const char *name;
    im::SessionGuid id;
    int handed_over;
  } cases[] = {
      {"the calling session's id", b.SessionId(a.account(), 2), 1},
      {"an id no session has", im::SessionGuid(), 0},
  };
  for (const Case &c : cases) {
    EXPECT_CALL(a.transport(), SetPeerAllocation(b.account(), _)).Times(c.handed_over);
    net_.Inject(a.account(), kIncomingNative,
                "{\"type\":\"ice_configuration\",\"user_id\":\"" + b.account() +
                    "\",\"sessionGuid\":\"" + c.id.ToString() +
                    "\",\"ice_servers\":[{\"urls\":\"stun:198.51.100.1:3478\"}]}",
                "");
    net_.Settle();
    EXPECT_TRUE(::testing::Mock::VerifyAndClearExpectations(&a.transport())) << c.name;
  }
  EXPECT_TRUE(a.EndCodes(b.account()).empty());
}

TEST_F(SpecialPeersTest, QualityReportsOfARunningCall) {
  struct Case {
    voip::ConnectionQuality quality;
    int32_t event; // 0: none
  } cases[] = {
      {voip::kConnectionQualityGood, 44},
      {voip::kConnectionQualityMedium, 45},
      {voip::kConnectionQualityPoor, 46},
      {static_cast<voip::ConnectionQuality>(3), 0},
  };
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Ring(a, b);
  b.engine().CallAccept(a.account());
  net_.Settle();
  for (const Case &c : cases) {
    const size_t before = b.Codes(a.account()).size();
    b.ReportQuality(a.account(), c.quality);
    net_.Settle();
    const Codes codes = b.Codes(a.account());
    EXPECT_EQ(codes.size(), before + (c.event ? 1 : 0)) << c.quality;
    if (c.event) {
      EXPECT_EQ(codes.back(), c.event) << c.quality;
    }
  }
}

} // namespace
} // namespace voip2
