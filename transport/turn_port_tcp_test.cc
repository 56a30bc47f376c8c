// TURN over TCP keeps the 16-bit length framing of the relay service: the port allocates through
// a small framed responder played by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_buffer.h"
#include "base/thread.h"
#include "testing/wait_until.h"
#include "transport/basic_packet_socket_factory.h"
#include "transport/turn_message.h"
#include "transport/turn_port.h"

namespace cricket {
namespace {

constexpr uint32_t kLoopbackIp = 0x7F000001;
const char kUser[] = "user";
const char kPassword[] = "pass";
const char kRealm[] = "framed";

// Answers Allocate with 401, then with success, over framed TCP.
class FramedTurnResponder : public sigslot::has_slots {
public:
  // Binding to port 0 leaves the choice of a free port to the system, so the test has to ask
  // address() for the real one.
  explicit FramedTurnResponder(talk_base::PacketSocketFactory *factory)
      : listener_(
            factory->CreateServerTcpSocket(talk_base::SocketAddress(kLoopbackIp, 0), 0, 0, false)) {
    listener_->SignalNewConnection.connect(this, &FramedTurnResponder::OnNewConnection);
    // The key comes from the same user, realm and password that the port ends up with after the
    // 401, so both sides compute the same integrity value.
    ComputeLongTermKey(kUser, kRealm, kPassword, &key_);
  }

  talk_base::SocketAddress address() const { return listener_->GetLocalAddress(); }

  void OnNewConnection(talk_base::AsyncPacketSocket *, talk_base::AsyncPacketSocket *socket) {
    // Takes ownership of the accepted socket. A later connection would replace this one, and
    // replies go to whichever socket is held here.
    client_.reset(socket);
    client_->SignalReadPacket.connect(this, &FramedTurnResponder::OnPacket);
  }

  // The answer depends only on whether the request carries MESSAGE-INTEGRITY: absent gives the
  // 401, present gives the success. Anything that is not an Allocate gets no reply and is not
  // counted.
  void OnPacket(talk_base::AsyncPacketSocket *, const char *data, size_t size,
                const talk_base::SocketAddress &) {
    talk_base::ByteBuffer buffer(data, size);
    TurnMessage request;
    if (!request.Read(&buffer) || request.type() != TURN_ALLOCATE_REQUEST)
      return;
    ++allocates;
    TurnMessage response;
    // A STUN client matches a response to its request by transaction ID, so the ID must be echoed.
    response.SetTransactionId(request.transaction_id());
    if (!request.GetAttribute(STUN_ATTR_MESSAGE_INTEGRITY)) {
      response.SetType(TURN_ALLOCATE_ERROR_RESPONSE);
      auto error = CreateStunErrorCodeAttribute();
      // Class 4 and number 1 together encode the code 401.
      error->SetErrorClass(4);
      error->SetNumber(1);
      response.AddAttribute(std::move(error));
      // The port needs the realm and nonce from this answer to sign its second Allocate.
      response.AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_REALM, kRealm));
      response.AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_NONCE, "nonce"));
    } else {
      response.SetType(TURN_ALLOCATE_RESPONSE);
      // TurnAllocateRequest::OnResponse ignores a success that lacks the mapped address, the
      // relayed address or the lifetime, so all three are added.
      response.AddAttribute(std::make_unique<StunXorAddressAttribute>(
          STUN_ATTR_XOR_MAPPED_ADDRESS, talk_base::SocketAddress(kLoopbackIp, 1)));
      response.AddAttribute(std::make_unique<StunXorAddressAttribute>(
          STUN_ATTR_XOR_RELAYED_ADDRESS, talk_base::SocketAddress(kLoopbackIp, 50001)));
      response.AddAttribute(std::make_unique<StunUInt32Attribute>(STUN_ATTR_LIFETIME, 600));
      // Added last, because the integrity value covers the attributes before it.
      response.AddMessageIntegrity(key_);
    }
    talk_base::ByteBuffer out;
    response.Write(&out);
    client_->Send(out.Data(), out.Length());
  }

  int allocates = 0;

private:
  std::unique_ptr<talk_base::AsyncPacketSocket> listener_;
  std::unique_ptr<talk_base::AsyncPacketSocket> client_;
  std::string key_;
};

TEST(TurnPortTcpTest, AllocatesThroughAFramedTcpServer) {
  talk_base::AutoThread thread;
  talk_base::BasicPacketSocketFactory factory(&thread);
  // Declared before the port, so it is destroyed after it and outlives the port's use of the
  // connection.
  FramedTurnResponder responder(&factory);
  talk_base::Network network;
  network.ip = kLoopbackIp;
  ProtocolAddress server{responder.address(), PROTO_TCP};
  TurnPort port(&thread, &factory, &network, kLoopbackIp, 0, 0, {server},
                RelayCredentials{kUser, kPassword});
  port.PrepareAddress();
  talk_base::WaitUntil(&thread, [&] { return !port.candidates().empty(); });
  ASSERT_EQ(port.candidates().size(), 1u);
  // One unsigned Allocate answered with 401, then one signed Allocate answered with success.
  EXPECT_EQ(responder.allocates, 2);
  EXPECT_EQ(port.candidates()[0].type(), "turn");
  // TCP carries only the leg to the server; the relayed address itself speaks UDP, as the Allocate
  // requested.
  EXPECT_EQ(port.candidates()[0].protocol(), "udp");
  // Port 50001 is the relayed address from the responder, as opposed to the mapped one with port
  // 1.
  EXPECT_EQ(port.candidates()[0].address(), talk_base::SocketAddress(kLoopbackIp, 50001));
}

} // namespace
} // namespace cricket
