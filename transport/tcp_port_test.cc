#include "transport/tcp_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "base/socket_error.h"
#include "base/thread.h"
#include "base/time_utils.h"
#include "testing/fake_clock.h"
#include "testing/wait_until.h"
#include "transport/basic_packet_socket_factory.h"
#include "transport/tcp_connection.h"

namespace cricket {
namespace {

constexpr uint32_t kLoopbackIp = 0x7F000001;

class TCPPortTest : public ::testing::Test, public sigslot::has_slots {
protected:
  TCPPortTest() {
    network_.name = "0";
    network_.ip = kLoopbackIp;
  }

  std::unique_ptr<TCPPort> MakePort() {
    std::unique_ptr<TCPPort> port(
        TCPPort::Create(&thread_, &factory_, &network_, kLoopbackIp, 0, 0, true));
    port->SignalUnknownAddress.connect(this, &TCPPortTest::OnUnknownAddress);
    port->PrepareAddress();
    return port;
  }

  void OnUnknownAddress(Port *, const talk_base::SocketAddress &address, StunMessage *request,
                        const std::string &remote_username) {
    unknown_from_ = address;
    unknown_username_ = remote_username;
    delete request;
  }

  bool Pump(const std::function<bool()> &done, int timeout_ms = 5000) {
    return talk_base::WaitUntil(&thread_, done, timeout_ms);
  }

  static Candidate Remote(const Port &to, const std::string &protocol,
                          const std::string &type = "local") {
    Candidate remote = to.candidates().at(0);
    remote.set_protocol(protocol);
    remote.set_type(type);
    return remote;
  }

  talk_base::AutoThread thread_;
  talk_base::BasicPacketSocketFactory factory_{&thread_};
  talk_base::Network network_;
  talk_base::SocketAddress unknown_from_;
  std::string unknown_username_;
};

TEST_F(TCPPortTest, OffersItsListeningAddress) {
  std::unique_ptr<TCPPort> port = MakePort();
  ASSERT_EQ(port->candidates().size(), 1u);
  EXPECT_EQ(port->candidates()[0].protocol(), "tcp");
  EXPECT_EQ(port->candidates()[0].type(), "local");
  EXPECT_EQ(port->candidates()[0].address(), port->listen_socket()->GetLocalAddress());

  std::unique_ptr<TCPPort> silent(
      TCPPort::Create(&thread_, &factory_, &network_, kLoopbackIp, 0, 0, false));
  silent->PrepareAddress();
  EXPECT_EQ(silent->candidates().at(0).address(), talk_base::SocketAddress(kLoopbackIp, 0));
}

TEST_F(TCPPortTest, RefusedCandidates) {
  std::unique_ptr<TCPPort> port = MakePort();
  struct Case {
    const char *protocol;
    const char *type;
    CandidateSource source;
  } cases[] = {{"udp", "local", ORIGIN_MESSAGE},
               {"tcp", "relaypeer", ORIGIN_MESSAGE},
               {"tcp", "relay", ORIGIN_MESSAGE},
               {"tcp", "local", ORIGIN_OTHER_PORT},
               {"ssltcp", "local", ORIGIN_THIS_PORT}};
  for (const Case &c : cases) {
    Candidate remote = Remote(*port, c.protocol, c.type);
    EXPECT_EQ(port->CreateConnection(remote, c.source), nullptr) << c.protocol << " " << c.type;
  }
}

TEST_F(TCPPortTest, PingOverAcceptedSocketIsAdoptedByTheConnection) {
  std::unique_ptr<TCPPort> a = MakePort();
  std::unique_ptr<TCPPort> b = MakePort();
  Candidate to_b = Remote(*b, "tcp");
  to_b.set_username(b->username_fragment());
  auto *outgoing = static_cast<TCPConnection *>(a->CreateConnection(to_b, ORIGIN_MESSAGE));
  ASSERT_NE(outgoing, nullptr);
  EXPECT_FALSE(outgoing->connected());
  ASSERT_TRUE(Pump([&] { return outgoing->connected() && b->accepted_count() == 1; }));
  outgoing->Ping(talk_base::Time());
  ASSERT_TRUE(Pump([&] { return !unknown_from_.IsNil(); }));
  EXPECT_EQ(unknown_username_, a->username_fragment());

  Candidate back = Remote(*a, "tcp");
  back.set_address(unknown_from_);
  back.set_username(a->username_fragment());
  auto *incoming = static_cast<TCPConnection *>(b->CreateConnection(back, ORIGIN_THIS_PORT));
  ASSERT_NE(incoming, nullptr);
  EXPECT_EQ(b->accepted_count(), 0u) << "the accepted socket left the list";
  EXPECT_TRUE(incoming->connected());
  incoming->Ping(talk_base::Time());
  outgoing->Ping(talk_base::Time());
  ASSERT_TRUE(Pump([&] { return incoming->writable() && outgoing->writable(); }));
  EXPECT_EQ(outgoing->Send("over tcp", 8), 8);

  b.reset();
  ASSERT_TRUE(Pump([&] { return !outgoing->connected(); }));
  EXPECT_EQ(outgoing->write_state(), Connection::STATE_WRITE_TIMEOUT);
}

TEST_F(TCPPortTest, UnadoptedAcceptedSocketsAreClosed) {
  talk_base::ScopedFakeClock clock;
  std::unique_ptr<TCPPort> a = MakePort();
  std::unique_ptr<TCPPort> b = MakePort();
  auto *outgoing =
      static_cast<TCPConnection *>(a->CreateConnection(Remote(*b, "tcp"), ORIGIN_MESSAGE));
  ASSERT_TRUE(Pump([&] { return outgoing->connected() && b->accepted_count() == 1; }));
  clock.AdvanceTimeMillis(TCPPort::kAcceptedSocketTimeoutMs - 1);
  thread_.ProcessMessages(0);
  EXPECT_EQ(b->accepted_count(), 1u);
  clock.AdvanceTimeMillis(1);
  thread_.ProcessMessages(0);
  EXPECT_EQ(b->accepted_count(), 0u);
  ASSERT_TRUE(Pump([&] { return !outgoing->connected(); })) << "the peer sees the close";
}

TEST_F(TCPPortTest, ConnectionWithoutSocketCannotSend) {
  std::unique_ptr<TCPPort> port = MakePort();
  Candidate nowhere = Remote(*port, "tcp");
  nowhere.set_address(talk_base::SocketAddress(0xFFFFFFFF, 1)); // refused at once
  Connection *connection = port->CreateConnection(nowhere, ORIGIN_MESSAGE);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(connection->Send("x", 1), -1);
  EXPECT_EQ(connection->GetError(), talk_base::kSocketErrorNotConnected);
}

} // namespace
} // namespace cricket
