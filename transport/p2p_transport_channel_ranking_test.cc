// The channel's decisions over ports played by the test: ranking and the best connection,
// answers to unknown addresses, fast connect and the ping schedule.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/thread.h"
#include "base/time_utils.h"
#include "testing/fake_clock.h"
#include "testing/fake_port.h"
#include "transport/p2p_transport_channel.h"
#include "transport/port_allocator.h"

namespace cricket {
namespace {

constexpr char kRemoteUser[] = "REMOTEFRAGMENT16";

// A session whose ports are fake ones, reported ready at GetInitialPorts.
class FakeSession : public PortAllocatorSession {
public:
  FakeSession(talk_base::Thread *thread, talk_base::Network *network, const std::string &type)
      : PortAllocatorSession(0), port_(new FakePort(thread, network, type)) {
    port_->set_name("audio_rtp");
    port_->set_preference(1.0f);
  }
  ~FakeSession() override { delete port_; }
  void GetInitialPorts() override {
    port_->PrepareAddress();
    SignalPortReady(this, port_);
  }
  void StartGetAllPorts() override { running_ = true; }
  void StopGetAllPorts() override { running_ = false; }
  bool IsGettingAllPorts() override { return running_; }

  FakePort *port_;
  bool running_ = false;
};

class FakeAllocator : public PortAllocator {
public:
  FakeAllocator(talk_base::Thread *thread, talk_base::Network *network)
      : thread_(thread), network_(network) {}
  PortAllocatorSession *CreateSession(const std::string &) override {
    last_ = new FakeSession(thread_, network_, port_type);
    return last_;
  }
  std::string port_type = kLocalCandidateType;
  FakeSession *last_ = nullptr;

private:
  talk_base::Thread *thread_;
  talk_base::Network *network_;
};

class RankingTest : public ::testing::Test, public sigslot::has_slots {
protected:
  RankingTest() : allocator_(&thread_, &network_) {}

  void Start() {
    channel_ = std::make_unique<P2PTransportChannel>("audio_rtp", nullptr, &allocator_);
    channel_->SignalAllocationRequested.connect(this, &RankingTest::OnAllocationRequested);
    channel_->SignalBestConnectionChanged.connect(this, &RankingTest::OnBestChanged);
    channel_->Connect();
  }

  void OnAllocationRequested(const std::string &) {
    ++allocations_;
    channel_->ProceedWithAllocation();
  }
  void OnBestChanged(TransportChannel *, bool writable, const Candidate &, const Candidate &) {
    best_changes_.push_back(writable);
  }

  FakePort *port() const { return allocator_.last_->port_; }

  Candidate Remote(int port_number, float preference = 1.0f) const {
    return Candidate("audio_rtp", "udp", talk_base::SocketAddress(0x7F000001, port_number),
                     preference, kRemoteUser, "password", "local", "", 0, 0);
  }

  // Answers the connection's latest ping.
  void Answer(Connection *connection) {
    StunMessage ping;
    ASSERT_TRUE(port()->LastStun(&ping));
    const std::string answer =
        StunPacket(STUN_BINDING_RESPONSE, std::string(kRemoteUser) + port()->username_fragment(),
                   ping.transaction_id());
    connection->OnReadPacket(answer.data(), answer.size());
  }

  talk_base::ScopedFakeClock clock_;
  talk_base::AutoThread thread_;
  talk_base::Network network_;
  FakeAllocator allocator_;
  std::unique_ptr<P2PTransportChannel> channel_;
  int allocations_ = 0;
  std::vector<bool> best_changes_;
};

TEST_F(RankingTest, WritableConnectionBecomesBestBeforeAFasterConnectingOne) {
  Start();
  channel_->AddRemoteCandidate(Remote(7001));
  channel_->AddRemoteCandidate(Remote(7002));
  ASSERT_EQ(channel_->connections().size(), 2u);
  Connection *slow = port()->GetConnection(Remote(7002).address());
  slow->Ping(talk_base::Time());
  clock_.AdvanceTimeMillis(300);
  Answer(slow);
  thread_.ProcessMessages(0);
  EXPECT_EQ(channel_->best_connection(), slow);
  ASSERT_FALSE(best_changes_.empty());
  EXPECT_TRUE(best_changes_.back());
  EXPECT_TRUE(channel_->writable());
  EXPECT_EQ(channel_->SendPacket("media", 5), 5);
}

TEST_F(RankingTest, PreferenceOutranksRoundTripAndGenerationBreaksTies) {
  Start();
  channel_->AddRemoteCandidate(Remote(7001, 0.5f));
  Candidate newer = Remote(7002, 0.5f);
  newer.set_generation(1);
  channel_->AddRemoteCandidate(newer);
  Connection *older = port()->GetConnection(Remote(7001).address());
  Connection *younger = port()->GetConnection(newer.address());
  EXPECT_TRUE(P2PTransportChannel::ConnectionOrder(younger, older));
  EXPECT_GT(P2PTransportChannel::ComparePreferences(younger, older), 0);
  channel_->AddRemoteCandidate(Remote(7003, 0.9f));
  Connection *preferred = port()->GetConnection(Remote(7003).address());
  EXPECT_GT(P2PTransportChannel::ComparePreferences(preferred, younger), 0);
}

TEST_F(RankingTest, UnknownAddressesAreAnsweredByUsername) {
  Start();
  channel_->AddRemoteCandidate(Remote(7001));
  const talk_base::SocketAddress reflexive(0x7F000001, 7100);
  struct Case {
    const char *what;
    std::string remote_user;
    uint16_t answer_type;
    int code;
  } cases[] = {
      {"known username", kRemoteUser, STUN_BINDING_RESPONSE, 0},
      {"unknown username", "SOMEBODYELSE1234", STUN_BINDING_ERROR_RESPONSE, 430},
  };
  for (const Case &c : cases) {
    const std::string request =
        StunPacket(STUN_BINDING_REQUEST, port()->username_fragment() + c.remote_user);
    port()->OnReadPacket(request.data(), request.size(), reflexive);
    StunMessage answer;
    ASSERT_TRUE(port()->LastStun(&answer)) << c.what;
    EXPECT_EQ(answer.type(), c.answer_type) << c.what;
    if (c.code) {
      EXPECT_EQ(answer.GetErrorCode()->GetPeerCode(), c.code) << c.what;
      EXPECT_EQ(answer.GetErrorCode()->reason(), "STALE CREDENTIALS") << c.what;
    }
  }
  Connection *learned = port()->GetConnection(reflexive);
  ASSERT_NE(learned, nullptr);
  EXPECT_TRUE(learned->readable()) << "readable at once";
  EXPECT_TRUE(channel_->readable());
}

TEST_F(RankingTest, FastConnectOnRelayPortsAndItsWithdrawal) {
  allocator_.port_type = kTurnCandidateType;
  Start();
  channel_->SetFastConnect(true);
  const talk_base::SocketAddress peer(0x7F000001, 7200);
  const std::string request =
      StunPacket(STUN_BINDING_REQUEST, port()->username_fragment() + kRemoteUser);
  port()->OnReadPacket(request.data(), request.size(), peer);
  ASSERT_EQ(channel_->remote_candidates().size(), 1u);
  EXPECT_EQ(channel_->remote_candidates()[0].candidate.password(),
            P2PTransportChannel::kFastConnectMarker);
  Connection *connection = port()->GetConnection(peer);
  ASSERT_NE(connection, nullptr);

  Candidate real("audio_rtp", "udp", peer, 1.0f, kRemoteUser, "realpassword", "turn", "", 0, 0);
  channel_->AddRemoteCandidate(real);
  EXPECT_EQ(connection->remote_candidate().password(), "realpassword")
      << "the real candidate takes the place of the made-up one";

  channel_->SetFastConnect(false);
  for (const RemoteCandidateRecord &remote : channel_->remote_candidates())
    EXPECT_NE(remote.candidate.password(), P2PTransportChannel::kFastConnectMarker);
}

TEST_F(RankingTest, UnwritableChannelPingsEachConnectionInTurn) {
  Start();
  for (int p : {7001, 7002, 7003})
    channel_->AddRemoteCandidate(Remote(p));
  thread_.ProcessMessages(0);
  std::vector<talk_base::SocketAddress> pinged;
  for (int tick = 0; tick < 4; ++tick) {
    port()->sent.clear();
    clock_.AdvanceTimeMillis(P2PTransportChannel::kUnwritablePingDelayMs);
    thread_.ProcessMessages(0);
    ASSERT_EQ(port()->sent.size(), 1u) << "tick " << tick;
    pinged.push_back(port()->sent[0].to);
  }
  EXPECT_NE(pinged[0], pinged[1]);
  EXPECT_NE(pinged[1], pinged[2]);
  EXPECT_NE(pinged[0], pinged[2]);
  EXPECT_EQ(pinged[3], pinged[0]) << "then the one pinged longest ago";
}

TEST_F(RankingTest, LosingWritabilityRequestsOneAllocationEachTime) {
  Start();
  EXPECT_EQ(allocations_, 1);
  channel_->AddRemoteCandidate(Remote(7001));
  Connection *connection = port()->GetConnection(Remote(7001).address());
  connection->Ping(talk_base::Time());
  Answer(connection);
  thread_.ProcessMessages(0);
  ASSERT_TRUE(channel_->writable());
  connection->SetWriteState(Connection::STATE_WRITE_CONNECT);
  thread_.ProcessMessages(0);
  EXPECT_FALSE(channel_->writable());
  EXPECT_EQ(allocations_, 2);
}

TEST_F(RankingTest, ResetForgetsEverythingAndAsksAgainOnlyWhenConnecting) {
  Start();
  channel_->AddRemoteCandidate(Remote(7001));
  Connection *connection = port()->GetConnection(Remote(7001).address());
  connection->ReceivedPing();
  connection->Ping(talk_base::Time());
  Answer(connection);
  thread_.ProcessMessages(0);
  ASSERT_TRUE(channel_->readable() && channel_->writable());
  const int allocations = allocations_;
  channel_->Reset();
  EXPECT_FALSE(channel_->readable());
  EXPECT_FALSE(channel_->writable());
  EXPECT_TRUE(channel_->connections().empty());
  EXPECT_TRUE(channel_->remote_candidates().empty());
  EXPECT_EQ(channel_->best_connection(), nullptr);
  EXPECT_EQ(allocations_, allocations) << "no owning transport asked to connect";
  EXPECT_EQ(channel_->SendPacket("x", 1), -1);
}

} // namespace
} // namespace cricket
