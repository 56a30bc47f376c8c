#include "transport/p2p_transport_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/socket_error.h"
#include "base/thread.h"
#include "testing/coturn_server.h"
#include "testing/loopback_adapter.h"
#include "testing/wait_until.h"
#include "transport/basic_network_manager.h"
#include "transport/basic_port_allocator.h"
#include "transport/transport.h"

namespace cricket {
namespace {

constexpr char kChannel[] = "audio_rtp";

// One side of a call: network manager, allocator, transport and one channel.
class Side : public sigslot::has_slots {
public:
  explicit Side(uint32_t flags, const std::vector<RelayServerConfig> &relays = {})
      : network_manager_(talk_base::LoopbackAdapter()), allocator_(&network_manager_),
        transport_(&allocator_) {
    allocator_.set_flags(flags);
    allocator_.SetRelayServers(relays);
    transport_.SignalCandidatesReady.connect(this, &Side::OnCandidatesReady);
    channel_ = transport_.CreateChannel(kChannel, 0x80000, 0x10000);
    channel_->SignalPacketReceived.connect(this, &Side::OnPacket);
  }
  ~Side() override { transport_.DestroyChannel(kChannel); }

  void OnCandidatesReady(const std::vector<Candidate> &candidates) {
    for (const Candidate &candidate : candidates)
      candidates_.push_back(candidate);
  }
  void OnPacket(const std::string &, const char *data, size_t size) {
    received_.emplace_back(data, size);
  }

  // Hands the candidates gathered so far to the other side.
  void Deliver(Side *other) {
    for (; delivered_ < candidates_.size(); ++delivered_)
      other->transport_.AddRemoteCandidate(candidates_[delivered_]);
  }

  talk_base::BasicNetworkManager network_manager_;
  BasicPortAllocator allocator_;
  Transport transport_;
  TransportChannelImpl *channel_;
  std::vector<Candidate> candidates_;
  size_t delivered_ = 0;
  std::vector<std::string> received_;
};

class P2PTransportChannelTest : public ::testing::Test {
protected:
  // Runs the thread, passing candidates both ways when both sides exist, until `done`.
  bool Pump(const std::function<bool()> &done) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(talk_base::kGenerousWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      thread_.ProcessMessages(0);
      if (a_ && b_) {
        a_->Deliver(b_.get());
        b_->Deliver(a_.get());
      }
      if (done())
        return true;
      thread_.socketserver()->Wait(1, true);
    }
    return false;
  }

  void Connect(uint32_t flags, const std::vector<RelayServerConfig> &relays = {}) {
    a_ = std::make_unique<Side>(flags, relays);
    b_ = std::make_unique<Side>(flags, relays);
    a_->transport_.ConnectChannels(false);
    b_->transport_.ConnectChannels(false);
  }

  // Paced by bursts: each burst must arrive whole before the next leaves; nothing may be lost.
  void ExchangeTenThousandPacketsEachWay() {
    constexpr int kPackets = 10000;
    constexpr int kBurst = 20;
    for (int sent = 0; sent < kPackets; sent += kBurst) {
      for (int i = sent; i < sent + kBurst; ++i) {
        const std::string payload = "packet " + std::to_string(i);
        ASSERT_GT(a_->channel_->SendPacket(payload.data(), payload.size()), 0) << i;
        ASSERT_GT(b_->channel_->SendPacket(payload.data(), payload.size()), 0) << i;
      }
      ASSERT_TRUE(Pump([&] {
        return a_->received_.size() == size_t(sent + kBurst) &&
               b_->received_.size() == size_t(sent + kBurst);
      })) << "after "
          << sent;
    }
    for (int i = 0; i < kPackets; i += 997) {
      EXPECT_EQ(b_->received_[i], "packet " + std::to_string(i));
      EXPECT_EQ(a_->received_[i], "packet " + std::to_string(i));
    }
  }

  talk_base::AutoThread thread_;
  std::unique_ptr<Side> a_;
  std::unique_ptr<Side> b_;
};

TEST_F(P2PTransportChannelTest, SendBeforeWritableWouldBlock) {
  Connect(PORTALLOCATOR_DISABLE_TCP);
  EXPECT_EQ(a_->channel_->SendPacket("x", 1), -1);
  EXPECT_EQ(a_->channel_->GetError(), talk_base::kSocketErrorWouldBlock);
}

TEST_F(P2PTransportChannelTest, TwoChannelsConnectOverLoopbackAndLoseNothing) {
  Connect(PORTALLOCATOR_DISABLE_TCP);
  ASSERT_TRUE(Pump([&] { return a_->channel_->writable() && b_->channel_->writable(); }))
      << "a " << a_->candidates_.size() << " candidates, b " << b_->candidates_.size();
  P2PTransportChannel *a = a_->channel_->AsP2PChannel();
  ASSERT_NE(a->best_connection(), nullptr);
  EXPECT_EQ(a->best_connection()->remote_candidate().type(), "local");
  EXPECT_TRUE(a_->channel_->readable());

  ExchangeTenThousandPacketsEachWay();
}

TEST_F(P2PTransportChannelTest, RemoteCandidatesAreStoredOnceAndOlderGenerationsDropped) {
  a_ = std::make_unique<Side>(PORTALLOCATOR_DISABLE_TCP);
  a_->transport_.ConnectChannels(false);
  P2PTransportChannel *a = a_->channel_->AsP2PChannel();
  ASSERT_TRUE(Pump([&] { return !a->ports().empty(); }));
  Candidate remote(kChannel, "udp", talk_base::SocketAddress(0x7F000001, 40001), 1.0f,
                   "REMOTEFRAGMENT16", "password", "local", "0", 1, 0);
  a->AddRemoteCandidate(remote);
  a->AddRemoteCandidate(remote);
  EXPECT_EQ(a->remote_candidates().size(), 1u);
  EXPECT_EQ(a->connections().size(), 1u);
  Candidate newer = remote;
  newer.set_generation(1);
  newer.set_address(talk_base::SocketAddress(0x7F000001, 40002));
  a->AddRemoteCandidate(newer);
  ASSERT_EQ(a->remote_candidates().size(), 1u);
  EXPECT_EQ(a->remote_candidates()[0].candidate.generation(), 1u);
  EXPECT_EQ(a->connections().size(), 2u) << "existing connections stay";
}

TEST_F(P2PTransportChannelTest, ChannelsConnectThroughCoturnWhenDirectCandidatesAreWithheld) {
  if (!talk_base::CoturnServer::Available())
    GTEST_SKIP() << "coturn missing (Debian package coturn)";
  talk_base::CoturnServer coturn;
  std::string reason;
  ASSERT_TRUE(coturn.Start(&reason)) << reason;
  RelayServerConfig relay;
  relay.ports.push_back({coturn.address(), PROTO_UDP});
  relay.credentials = {talk_base::CoturnServer::kUser, talk_base::CoturnServer::kPassword};
  // Only relay ports: every candidate either side sees is a "turn" one.
  Connect(PORTALLOCATOR_DISABLE_UDP | PORTALLOCATOR_DISABLE_TCP, {relay});
  ASSERT_TRUE(Pump([&] { return a_->channel_->writable() && b_->channel_->writable(); }));
  for (const Side *side : {a_.get(), b_.get()}) {
    for (const Candidate &candidate : side->candidates_)
      EXPECT_EQ(candidate.type(), "turn");
  }
  P2PTransportChannel *a = a_->channel_->AsP2PChannel();
  EXPECT_EQ(a->best_connection()->LocalCandidate().type(), "turn");
  ExchangeTenThousandPacketsEachWay();
}

} // namespace
} // namespace cricket
