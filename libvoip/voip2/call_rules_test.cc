#include "libvoip/voip2/call_rules.h"

#include <gtest/gtest.h>

#include <memory>

namespace voip2 {
namespace {

im::SessionGuid Id(const char *hex) {
  im::SessionGuid id;
  EXPECT_TRUE(id.FromString(hex));
  return id;
}

const im::SessionGuid kSame = Id("11111111111111111111111111111111");
const im::SessionGuid kOther = Id("22222222222222222222222222222222");

std::unique_ptr<SessionBase> Session(SessionStateValue state, bool contacted = false) {
  auto session = std::make_unique<SessionBase>("me", "peer", false, state, 1);
  session->allocating_id = session->calling.session_id = session->ringing.session_id =
      session->active.session_id = kSame;
  session->calling.contacted = contacted;
  return session;
}

TEST(CallRulesTest, InviteCollisions) {
  struct Case {
    const char *name;
    std::unique_ptr<SessionBase> existing;
    im::SessionGuid invite;
    bool ignore, end_existing, end_with_id, busy;
  };
  Case cases[] = {
      {"no session", nullptr, kSame, false, false, false, false},
      {"allocating is replaced", Session(kSessionAllocating), kSame, false, true, false, false},
      {"calling, not contacted", Session(kSessionCalling), kOther, false, true, true, false},
      {"calling, contacted", Session(kSessionCalling, true), kOther, false, true, true, true},
      {"repeated invite while ringing", Session(kSessionRinging), kSame, true, false, false, false},
      {"another invite while ringing", Session(kSessionRinging), kOther, false, false, false, true},
      {"repeated invite while active", Session(kSessionActive), kSame, true, false, false, false},
      {"another invite while active", Session(kSessionActive), kOther, false, false, false, true},
  };
  for (const Case &c : cases) {
    const InviteCollision r = InviteCollisionFor(c.existing.get(), c.invite);
    EXPECT_EQ(r.ignore, c.ignore) << c.name;
    EXPECT_EQ(r.end_existing, c.end_existing) << c.name;
    EXPECT_EQ(r.end_with_id, c.end_with_id) << c.name;
    EXPECT_EQ(r.busy, c.busy) << c.name;
  }
}

TEST(CallRulesTest, LocalDeclines) {
  struct Case {
    const char *name;
    std::unique_ptr<SessionBase> session;
    bool busy;
    SessionEndCode code;
    bool with_id, send_decline;
  };
  Case cases[] = {
      {"allocating", Session(kSessionAllocating), false, kEndLocalHangup, false, false},
      {"calling, not contacted", Session(kSessionCalling), false, kEndLocalHangup, true, false},
      {"calling, contacted", Session(kSessionCalling, true), false, kEndLocalHangup, true, true},
      {"ringing", Session(kSessionRinging), false, kEndLocalHangup, true, true},
      {"ringing, busy", Session(kSessionRinging), true, kEndLocalBusy, true, true},
      {"active, busy still hangs up", Session(kSessionActive), true, kEndLocalHangup, true, true},
  };
  for (const Case &c : cases) {
    const LocalDecline r = LocalDeclineFor(*c.session, c.busy);
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(r.with_id, c.with_id) << c.name;
    EXPECT_EQ(r.send_decline, c.send_decline) << c.name;
  }
}

// With 4 retries a call sends five requests in all, then the fifth timer ends it.
TEST(CallRulesTest, AllocationRetries) {
  struct Case {
    const char *name;
    uint32_t tries;
    bool pstn;
    AccountType type;
    bool acks;
    bool fail, send;
  } cases[] = {
      {"first retry", 0, false, kAccountSefa, false, false, true},
      {"last retry", 3, false, kAccountBrel, true, false, true},
      {"retries used up", 4, false, kAccountTrelo, false, true, false},
      {"telephone call fails at once", 0, true, kAccountTrelo, false, true, false},
      {"native without acks resends", 1, false, kAccountNative, false, false, true},
      {"native with acks leaves it to the queue", 1, false, kAccountNative, true, false, false},
  };
  for (const Case &c : cases) {
    const AllocationRetry r = AllocationRetryFor(c.tries, 4, c.pstn, c.type, c.acks);
    EXPECT_EQ(r.fail, c.fail) << c.name;
    EXPECT_EQ(r.send_request, c.send) << c.name;
  }
}

TEST(CallRulesTest, RemainingJoinTime) {
  struct Case {
    const char *name;
    uint32_t stamp, timeout, now;
    bool called;
    uint32_t seconds;
  } cases[] = {
      {"20 s left", 1000, 30, 11000, true, 20},
      {"rounded up from 19.5 s", 1000, 30, 11500, true, 20},
      {"rounded down from 19.4 s", 1000, 30, 11600, true, 19},
      {"500 ms left", 1000, 30, 30500, true, 1},
      {"499 ms left rounds to 0", 1000, 30, 30501, false, 0},
      {"deadline passed", 1000, 30, 40000, false, 0},
      {"stamp before the clock wrapped", 0xFFFFF000u, 10, 5000, true, 1}, // 9.096 s gone,
  };
  for (const Case &c : cases) {
    uint32_t seconds = 0;
    EXPECT_EQ(RemainingJoinSeconds(c.stamp, c.timeout, c.now, &seconds), c.called) << c.name;
    if (c.called) {
      EXPECT_EQ(seconds, c.seconds) << c.name;
    }
  }
}

TEST(CallRulesTest, AddMeOnlyFromKnownPeers) {
  auto ringing_for = [](const im::SessionGuid &group, const char *listed) {
    auto session = Session(kSessionRinging);
    session->ringing.allocation.relay_id = group;
    session->ringing.group_peers[listed] = ConfPeerState();
    return session;
  };
  struct Case {
    const char *name;
    const char *session_peer; // the peer of the one session in the map
    std::unique_ptr<SessionBase> session;
    const char *sender;
    im::SessionGuid group;
    bool allowed;
  } cases[] = {
      {"member announced earlier, so it has a session", "member", Session(kSessionActive), "member",
       kSame, true},
      {"its session belongs to another call", "member", Session(kSessionActive), "member", kOther,
       false},
      {"knows the session id, nothing else", "member", Session(kSessionActive), "stranger", kSame,
       false},
      {"in the ringing invite's peer list", "inviter", ringing_for(kSame, "listed"), "listed",
       kSame, true},
      {"listed for another group", "inviter", ringing_for(kOther, "listed"), "listed", kSame,
       false},
      {"not in the list", "inviter", ringing_for(kSame, "listed"), "stranger", kSame, false},
  };
  for (Case &c : cases) {
    SessionMap<SessionBase> sessions;
    sessions[c.session_peer] = std::move(c.session);
    EXPECT_EQ(AddMeAllowed(sessions, c.sender, c.group), c.allowed) << c.name;
  }
  SessionMap<SessionBase> sessions;
  sessions["inviter"] = ringing_for(kSame, "listed");
  sessions["inviter"]->SetState(kSessionActive);
  EXPECT_FALSE(AddMeAllowed(sessions, "listed", kSame)) << "only a ringing invite's list counts";
}

TEST(CallRulesTest, QualityEvents) {
  const struct {
    int32_t quality;
    bool reported;
    int event;
  } cases[] = {{0, true, 44}, {1, true, 45}, {2, true, 46}, {3, false, 0}, {-1, false, 0}};
  for (const auto &c : cases) {
    SessionEvent event = static_cast<SessionEvent>(0);
    EXPECT_EQ(QualityEvent(c.quality, &event), c.reported) << c.quality;
    if (c.reported) {
      EXPECT_EQ(event, c.event) << c.quality;
    }
  }
}

TEST(CallRulesTest, PstnGatewaySignals) {
  const struct {
    const char *name;
    std::string data;
    PstnGatewaySignal::Kind kind;
    DeclineReason reason;
    SessionEndCode end;
  } cases[] = {
      {"BYE ", "BUSY", PstnGatewaySignal::kDecline, kDeclineBusy, kEndPeerBusy},
      {"BYE ", "WRONG NUMBER", PstnGatewaySignal::kDecline, kDeclineError, kEndPeerDeclinedOther},
      {"BYE ", "", PstnGatewaySignal::kDecline, kDeclineDeclined, kEndPeerDeclined},
      {"BYE ", "busy", PstnGatewaySignal::kDecline, kDeclineDeclined, kEndPeerDeclined},
      {"TALK", "", PstnGatewaySignal::kAccept, kDeclineDeclined, kEndPeerDeclined},
      {"BYEX", "BUSY", PstnGatewaySignal::kIgnored, kDeclineDeclined, kEndPeerDeclined},
  };
  for (const auto &c : cases) {
    const PstnGatewaySignal s = ReadPstnGatewaySignal(c.name, c.data);
    EXPECT_EQ(s.kind, c.kind) << c.name << c.data;
    if (s.kind == PstnGatewaySignal::kDecline) {
      EXPECT_EQ(s.reason, c.reason) << c.data;
      EXPECT_EQ(EndCodeForDecline(s.reason), c.end) << c.data;
    }
  }
}

} // namespace
} // namespace voip2
