#include "transport/port.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/thread.h"
#include "testing/fake_clock.h"
#include "testing/fake_port.h"
#include "transport/connection.h"

namespace cricket {
namespace {

const talk_base::SocketAddress kPeer(0x7F000001, 6000);

class PortTest : public ::testing::Test, public sigslot::has_slots {
protected:
  PortTest() {
    network_.name = "0";
    network_.kind = talk_base::kNetworkKindWifi;
    port_ = new FakePort(&thread_, &network_);
    port_->set_name("audio_rtp");
    port_->set_generation(3);
    port_->set_preference(1.0f);
    port_->SignalUnknownAddress.connect(this, &PortTest::OnUnknownAddress);
    port_->SignalDestroyed.connect(this, &PortTest::OnDestroyed);
    port_->SignalAddressReady.connect(this, &PortTest::OnAddressReady);
  }
  ~PortTest() override {
    if (!destroyed_)
      delete port_;
  }

  void OnUnknownAddress(Port *, const talk_base::SocketAddress &, StunMessage *request,
                        const std::string &remote_username) {
    ++unknown_;
    last_remote_username_ = remote_username;
    delete request;
  }
  void OnDestroyed(Port *) { ++destroyed_; }
  void OnAddressReady(Port *) { ++address_ready_; }

  void Advance(int ms) {
    clock_.AdvanceTimeMillis(ms);
    thread_.ProcessMessages(0);
  }

  const std::string &Fragment() const { return port_->username_fragment(); }

  talk_base::ScopedFakeClock clock_;
  talk_base::AutoThread thread_;
  talk_base::Network network_;
  FakePort *port_;
  int unknown_ = 0;
  int destroyed_ = 0;
  int address_ready_ = 0;
  std::string last_remote_username_;
};

TEST_F(PortTest, CredentialsAndCandidates) {
  EXPECT_EQ(Fragment().size(), 16u);
  EXPECT_EQ(port_->password().size(), 16u);
  EXPECT_NE(Fragment(), port_->password());
  port_->PrepareAddress();
  port_->PrepareAddress();
  ASSERT_EQ(port_->candidates().size(), 1u) << "the same address is offered once";
  EXPECT_EQ(address_ready_, 1);
  const Candidate &c = port_->candidates()[0];
  EXPECT_EQ(c.name(), "audio_rtp");
  EXPECT_EQ(c.type(), "local");
  EXPECT_EQ(c.protocol(), "udp");
  EXPECT_EQ(c.username(), Fragment());
  EXPECT_EQ(c.network_name(), "0");
  EXPECT_EQ(c.network_kind(), 2);
  EXPECT_EQ(c.generation(), 3u);
  EXPECT_EQ(c.preference(), 1.0f);
}

// USERNAME values are read only when their length is a multiple of four.
TEST_F(PortTest, PacketsFromUnknownAddresses) {
  struct Case {
    const char *what;
    std::string packet;
    bool is_stun;
    bool handed_out;
    std::string remote_username;
    bool answered_400;
  };
  const Case cases[] = {
      {"exactly the fragment", StunPacket(STUN_BINDING_REQUEST, Fragment()), true, true, "", false},
      {"fragment and remote part", StunPacket(STUN_BINDING_REQUEST, Fragment() + "peer"), true,
       true, "peer", false},
      {"foreign fragment", StunPacket(STUN_BINDING_REQUEST, "xxxx" + Fragment()), true, false, "",
       true},
      {"no username", StunPacket(STUN_BINDING_REQUEST, ""), true, false, "", false},
      {"response: remote part then fragment",
       StunPacket(STUN_BINDING_RESPONSE, "peer" + Fragment()), true, true, "peer", false},
      {"response with a wrong username", StunPacket(STUN_BINDING_RESPONSE, Fragment() + "peer"),
       true, false, "", false},
      {"error response without code", StunPacket(STUN_BINDING_ERROR_RESPONSE, "pppp" + Fragment()),
       true, false, "", false},
      {"error response with code",
       StunPacket(STUN_BINDING_ERROR_RESPONSE, "pppp" + Fragment(), "abcdefghijkl", 400), true,
       true, "pppp", false},
      {"other type", StunPacket(0x0003, Fragment()), true, false, "", false},
      {"trailing byte", StunPacket(STUN_BINDING_REQUEST, Fragment()) + "x", false, false, "",
       false},
      {"media", std::string("\x80\x00\x01\x02rtp payload"), false, false, "", false},
  };
  for (const Case &c : cases) {
    port_->sent.clear();
    std::unique_ptr<StunMessage> message;
    std::string remote_username = "stale";
    EXPECT_EQ(
        port_->GetStunMessage(c.packet.data(), c.packet.size(), kPeer, &message, &remote_username),
        c.is_stun)
        << c.what;
    EXPECT_EQ(message != nullptr, c.handed_out) << c.what;
    EXPECT_EQ(remote_username, c.remote_username) << c.what;
    EXPECT_EQ(port_->sent.size(), c.answered_400 ? 1u : 0u) << c.what;
  }
}

TEST_F(PortTest, ForeignFragmentGetsBadRequestWithTheRequestsIdAndUsername) {
  const std::string username = "other-fragment--peer";
  const std::string packet = StunPacket(STUN_BINDING_REQUEST, username, "transaction1");
  port_->OnReadPacket(packet.data(), packet.size(), kPeer);
  EXPECT_EQ(unknown_, 0);
  ASSERT_EQ(port_->sent.size(), 1u);
  EXPECT_EQ(port_->sent[0].to, kPeer);
  EXPECT_FALSE(port_->sent[0].payload);
  EXPECT_EQ(port_->sent[0].bytes.substr(20, 8), std::string("\x80\x03\x00\x04TELV", 8))
      << "marker first";
  StunMessage answer;
  ASSERT_TRUE(port_->LastStun(&answer));
  EXPECT_EQ(answer.type(), STUN_BINDING_ERROR_RESPONSE);
  EXPECT_EQ(answer.transaction_id(), "transaction1");
  EXPECT_EQ(answer.GetByteString(STUN_ATTR_USERNAME)->GetString(), username);
  ASSERT_NE(answer.GetErrorCode(), nullptr);
  EXPECT_EQ(answer.GetErrorCode()->error_class(), 1);
  EXPECT_EQ(answer.GetErrorCode()->number(), 144);
  EXPECT_EQ(answer.GetErrorCode()->reason(), "BAD REQUEST");
}

TEST_F(PortTest, ValidRequestFromUnknownAddressIsReported) {
  const std::string packet = StunPacket(STUN_BINDING_REQUEST, Fragment() + "remotepeer12");
  port_->OnReadPacket(packet.data(), packet.size(), kPeer);
  EXPECT_EQ(unknown_, 1);
  EXPECT_EQ(last_remote_username_, "remotepeer12");
  EXPECT_TRUE(port_->sent.empty());
}

TEST_F(PortTest, BindingResponseMapsTheSenderAndMakesItsConnectionReadable) {
  Candidate remote;
  remote.set_address(kPeer);
  remote.set_protocol("udp");
  Connection *connection = port_->CreateConnection(remote, ORIGIN_MESSAGE);
  StunMessage request;
  request.SetType(STUN_BINDING_REQUEST);
  request.AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_USERNAME, "user"));
  port_->SendBindingResponse(&request, kPeer);
  StunMessage answer;
  ASSERT_TRUE(port_->LastStun(&answer));
  EXPECT_EQ(answer.type(), STUN_BINDING_RESPONSE);
  ASSERT_NE(answer.GetAddress(STUN_ATTR_MAPPED_ADDRESS), nullptr);
  EXPECT_EQ(answer.GetAddress(STUN_ATTR_MAPPED_ADDRESS)->address(), kPeer);
  EXPECT_TRUE(connection->readable());

  StunMessage anonymous;
  anonymous.SetType(STUN_BINDING_REQUEST);
  port_->sent.clear();
  port_->SendBindingResponse(&anonymous, kPeer);
  port_->SendBindingErrorResponse(&anonymous, kPeer, 400, "BAD REQUEST");
  EXPECT_TRUE(port_->sent.empty()) << "no USERNAME, no answer";
}

TEST_F(PortTest, LifetimeEndsAfterThirtySecondsWithoutConnections) {
  port_->Start();
  port_->Start();
  Advance(29999);
  EXPECT_EQ(destroyed_, 0);
  Advance(1);
  EXPECT_EQ(destroyed_, 1);
  Advance(30000);
  EXPECT_EQ(destroyed_, 1);
}

TEST_F(PortTest, ExpiredPortLivesUntilItsLastConnectionGoes) {
  Candidate remote;
  remote.set_address(kPeer);
  remote.set_protocol("udp");
  Connection *connection = port_->CreateConnection(remote, ORIGIN_MESSAGE);
  port_->Start();
  Advance(30000);
  EXPECT_EQ(destroyed_, 0);
  connection->Destroy();
  Advance(0);
  EXPECT_EQ(destroyed_, 1);
}

TEST(ProtocolNameTest, OnlyTheThreeLowerCaseNames) {
  struct Case {
    const char *name;
    bool ok;
    TransportProtocol protocol;
  } cases[] = {{"udp", true, PROTO_UDP},       {"tcp", true, PROTO_TCP},
               {"ssltcp", true, PROTO_SSLTCP}, {"UDP", false, PROTO_UDP},
               {"tcp ", false, PROTO_UDP},     {"", false, PROTO_UDP}};
  for (const Case &c : cases) {
    TransportProtocol protocol = PROTO_UDP;
    EXPECT_EQ(ParseProtocolName(c.name, &protocol), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(protocol, c.protocol) << c.name;
    }
  }
}

} // namespace
} // namespace cricket
