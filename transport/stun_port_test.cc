#include "transport/stun_port.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/byte_buffer.h"
#include "base/thread.h"
#include "testing/coturn_server.h"
#include "testing/fake_clock.h"
#include "testing/wait_until.h"
#include "transport/basic_packet_socket_factory.h"
#include "transport/connection.h"
#include "transport/stun_port_binding_request.h"
#include "transport/udp_port.h"

namespace cricket {
namespace {

constexpr uint32_t kLoopbackIp = 0x7F000001;

// A STUN server played by the test: records the requests and answers when told to.
class ScriptedServer : public sigslot::has_slots {
public:
  explicit ScriptedServer(talk_base::PacketSocketFactory *factory)
      : socket_(factory->CreateUdpSocket(talk_base::SocketAddress(kLoopbackIp, 0), 0, 0)) {
    socket_->SignalReadPacket.connect(this, &ScriptedServer::OnPacket);
  }

  talk_base::SocketAddress address() const { return socket_->GetLocalAddress(); }

  void OnPacket(talk_base::AsyncPacketSocket *, const char *data, size_t size,
                const talk_base::SocketAddress &from) {
    talk_base::ByteBuffer buffer(data, size);
    auto request = std::make_unique<StunMessage>();
    if (!request->Read(&buffer))
      return;
    requests.push_back(std::move(request));
    packets.emplace_back(data, size);
    client = from;
  }

  // Answers the latest request, from this socket or from `other`.
  void Answer(uint16_t type, const talk_base::SocketAddress &mapped,
              talk_base::AsyncPacketSocket *other = nullptr) {
    StunMessage response;
    response.SetType(type);
    response.SetTransactionId(requests.back()->transaction_id());
    if (type == STUN_BINDING_RESPONSE)
      response.AddAttribute(
          std::make_unique<StunXorAddressAttribute>(STUN_ATTR_XOR_MAPPED_ADDRESS, mapped));
    talk_base::ByteBuffer buffer;
    response.Write(&buffer);
    (other ? other : socket_.get())->SendTo(buffer.Data(), buffer.Length(), client);
  }

  std::vector<std::unique_ptr<StunMessage>> requests;
  std::vector<std::string> packets;
  talk_base::SocketAddress client;

private:
  std::unique_ptr<talk_base::AsyncPacketSocket> socket_;
};

class StunPortTest : public ::testing::Test, public sigslot::has_slots {
protected:
  StunPortTest() {
    network_.name = "0";
    network_.ip = kLoopbackIp;
  }

  void OnAddressError(Port *) { ++address_errors_; }
  void OnAddressReady(Port *) { ++address_ready_; }

  std::unique_ptr<StunPort> MakeStunPort(const talk_base::SocketAddress &server) {
    std::unique_ptr<StunPort> port(
        StunPort::Create(&thread_, &factory_, &network_, kLoopbackIp, 0, 0, server));
    port->SignalAddressError.connect(this, &StunPortTest::OnAddressError);
    port->SignalAddressReady.connect(this, &StunPortTest::OnAddressReady);
    return port;
  }

  bool Wait(const std::function<bool()> &condition) {
    return talk_base::WaitUntil(&thread_, condition);
  }

  // Lets packets in flight arrive (real time; the test clock may stand still).
  void Pump() {
    talk_base::WaitUntil(
        thread_.socketserver(),
        [&] {
          thread_.ProcessMessages(0);
          return false;
        },
        30);
  }

  talk_base::AutoThread thread_;
  talk_base::BasicPacketSocketFactory factory_{&thread_};
  talk_base::Network network_;
  int address_errors_ = 0;
  int address_ready_ = 0;
};

TEST_F(StunPortTest, UdpPortOffersItsSocketAddress) {
  std::unique_ptr<UDPPort> port(UDPPort::Create(&thread_, &factory_, &network_, kLoopbackIp, 0, 0));
  ASSERT_TRUE(port);
  port->PrepareAddress();
  ASSERT_EQ(port->candidates().size(), 1u);
  EXPECT_EQ(port->candidates()[0].address(), port->socket()->GetLocalAddress());
  EXPECT_EQ(port->candidates()[0].type(), "local");
  EXPECT_EQ(port->candidates()[0].protocol(), "udp");
}

TEST_F(StunPortTest, OnlyDirectUdpCandidatesAndTheCallingGatewayGetConnections) {
  std::unique_ptr<UDPPort> port(UDPPort::Create(&thread_, &factory_, &network_, kLoopbackIp, 0, 0));
  struct Case {
    const char *protocol;
    const char *type;
    CandidateSource source;
    bool connects;
  } cases[] = {{"udp", "local", ORIGIN_MESSAGE, true},
               {"udp", "stun", ORIGIN_MESSAGE, true},
               {"tcp", "local", ORIGIN_MESSAGE, false},
               {"udp", "relay", ORIGIN_MESSAGE, false},
               {"udp", "relaypeer", ORIGIN_MESSAGE, false},
               {"udp", "relaypstn", ORIGIN_MESSAGE, false},
               // The telephone gateway's request came to this port.
               {"udp", "relaypstn", ORIGIN_THIS_PORT, true},
               {"udp", "relaypstn", ORIGIN_OTHER_PORT, false},
               {"udp", "relay", ORIGIN_THIS_PORT, false},
               {"ssltcp", "local", ORIGIN_MESSAGE, false},
               {"UDP", "local", ORIGIN_MESSAGE, false}};
  int next_port = 7000;
  for (const Case &c : cases) {
    Candidate remote;
    remote.set_protocol(c.protocol);
    remote.set_type(c.type);
    remote.set_address(talk_base::SocketAddress(kLoopbackIp, next_port++));
    EXPECT_EQ(port->CreateConnection(remote, c.source) != nullptr, c.connects)
        << c.protocol << " " << c.type << " from " << c.source;
  }
}

TEST_F(StunPortTest, KeepAliveAddsTheCandidateOnceAndRetriesOnSilence) {
  talk_base::ScopedFakeClock clock;
  ScriptedServer server(&factory_);
  std::unique_ptr<StunPort> port = MakeStunPort(server.address());
  port->PrepareAddress();
  ASSERT_TRUE(Wait([&] { return server.requests.size() == 1; }));
  EXPECT_EQ(server.requests[0]->type(), STUN_BINDING_REQUEST);
  EXPECT_TRUE(server.requests[0]->attributes().empty()) << "the marker is the only attribute";
  EXPECT_EQ(server.packets[0].size(), 28u);

  const talk_base::SocketAddress mapped(0x0A000001, 4444);
  server.Answer(STUN_BINDING_RESPONSE, mapped);
  ASSERT_TRUE(Wait([&] { return address_ready_ == 1; }));
  ASSERT_EQ(port->candidates().size(), 1u);
  EXPECT_EQ(port->candidates()[0].type(), "stun");
  EXPECT_EQ(port->candidates()[0].address(), mapped);

  for (int keep_alive = 2; keep_alive <= 4; ++keep_alive) {
    clock.AdvanceTimeMillis(StunPortBindingRequest::kKeepAliveDelayMs);
    ASSERT_TRUE(Wait([&] { return server.requests.size() == size_t(keep_alive); }));
    EXPECT_NE(server.requests.back()->transaction_id(), server.requests[0]->transaction_id());
    server.Answer(STUN_BINDING_RESPONSE, mapped);
    Pump();
  }
  EXPECT_EQ(port->candidates().size(), 1u) << "keep-alives add no candidate";
  EXPECT_EQ(address_ready_, 1);

  clock.AdvanceTimeMillis(StunPortBindingRequest::kKeepAliveDelayMs);
  ASSERT_TRUE(Wait([&] { return server.requests.size() == 5; }));
  server.Answer(STUN_BINDING_ERROR_RESPONSE, mapped);
  ASSERT_TRUE(Wait([&] { return address_errors_ == 1; }));
  clock.AdvanceTimeMillis(StunPortBindingRequest::kKeepAliveDelayMs - 1);
  Pump();
  EXPECT_EQ(server.requests.size(), 5u);
  clock.AdvanceTimeMillis(1);
  ASSERT_TRUE(Wait([&] { return server.requests.size() == 6; })) << "error: again after 10 s";

  // Silence: nine transmissions, a timeout at 9500 ms and a new request 50 ms later.
  for (int ms = 0; ms < 9500; ms += 100) {
    clock.AdvanceTimeMillis(100);
    thread_.ProcessMessages(0);
  }
  ASSERT_TRUE(Wait([&] { return address_errors_ == 2; }));
  EXPECT_EQ(server.requests.size(), 14u);
  clock.AdvanceTimeMillis(StunPortBindingRequest::kRetryDelayMs);
  ASSERT_TRUE(Wait([&] { return server.requests.size() == 15; }));
}

TEST_F(StunPortTest, AnswerFromAnotherAddressIsNotHeard) {
  ScriptedServer server(&factory_);
  std::unique_ptr<StunPort> port = MakeStunPort(server.address());
  port->PrepareAddress();
  ASSERT_TRUE(Wait([&] { return server.requests.size() == 1; }));
  std::unique_ptr<talk_base::AsyncPacketSocket> other(
      factory_.CreateUdpSocket(talk_base::SocketAddress(kLoopbackIp, 0), 0, 0));
  server.Answer(STUN_BINDING_RESPONSE, talk_base::SocketAddress(0x0A000001, 1), other.get());
  Pump();
  EXPECT_TRUE(port->candidates().empty());
}

TEST_F(StunPortTest, UnresolvableServerNameReportsOnceAndSendsNothing) {
  std::unique_ptr<StunPort> port =
      MakeStunPort(talk_base::SocketAddress("stun.host.invalid", 3478));
  port->PrepareAddress();
  ASSERT_TRUE(Wait([&] { return address_errors_ == 1; }));
  port->PrepareAddress();
  Pump();
  EXPECT_EQ(address_errors_, 1);
  EXPECT_EQ(port->requests()->size(), 0u);
}

TEST_F(StunPortTest, CoturnGivesTheMappedAddress) {
  talk_base::CoturnServer coturn;
  std::string reason;
  if (!talk_base::CoturnServer::Available())
    GTEST_SKIP() << "coturn missing (Debian package coturn)";
  ASSERT_TRUE(coturn.Start(&reason)) << reason;
  std::unique_ptr<StunPort> port = MakeStunPort(coturn.address());
  port->PrepareAddress();
  ASSERT_TRUE(Wait([&] { return !port->candidates().empty(); }));
  const Candidate &candidate = port->candidates()[0];
  EXPECT_EQ(candidate.type(), "stun");
  EXPECT_EQ(candidate.protocol(), "udp");
  EXPECT_EQ(candidate.address(), port->socket()->GetLocalAddress());
  EXPECT_EQ(address_errors_, 0);
}

} // namespace
} // namespace cricket
