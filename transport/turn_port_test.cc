#include "transport/turn_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/thread.h"
#include "base/time_utils.h"
#include "testing/coturn_server.h"
#include "transport/basic_packet_socket_factory.h"
#include "transport/connection.h"

namespace cricket {
namespace {

constexpr uint32_t kLoopbackIp = 0x7F000001;

class TurnPortCoturnTest : public ::testing::Test, public sigslot::has_slots {
protected:
  void SetUp() override {
    if (!talk_base::CoturnServer::Available())
      GTEST_SKIP() << "coturn missing (Debian package coturn)";
    std::string reason;
    ASSERT_TRUE(coturn_.Start(&reason)) << reason;
    network_.name = "0";
    network_.ip = kLoopbackIp;
  }

  std::unique_ptr<TurnPort> MakePort(const std::string &password) {
    ProtocolAddress server;
    server.address = coturn_.address();
    RelayCredentials credentials{talk_base::CoturnServer::kUser, password};
    auto port = std::make_unique<TurnPort>(&thread_, &factory_, &network_, kLoopbackIp, 0, 0,
                                           std::vector<ProtocolAddress>{server}, credentials);
    port->set_name("audio_rtp");
    return port;
  }

  bool Pump(const std::function<bool()> &done, int timeout_ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      thread_.ProcessMessages(0);
      if (done())
        return true;
      thread_.socketserver()->Wait(1, true);
    }
    return false;
  }

  talk_base::CoturnServer coturn_;
  talk_base::AutoThread thread_;
  talk_base::BasicPacketSocketFactory factory_{&thread_};
  talk_base::Network network_;
};

TEST_F(TurnPortCoturnTest, AllocatesARelayedCandidate) {
  std::unique_ptr<TurnPort> port = MakePort(talk_base::CoturnServer::kPassword);
  port->PrepareAddress();
  ASSERT_TRUE(Pump([&] { return !port->candidates().empty(); }));
  const Candidate &candidate = port->candidates()[0];
  EXPECT_EQ(candidate.type(), "turn");
  EXPECT_EQ(candidate.protocol(), "udp");
  EXPECT_EQ(candidate.address().ip(), kLoopbackIp);
  EXPECT_NE(candidate.address().port(), coturn_.address().port());
  EXPECT_TRUE(port->allocated());
  EXPECT_EQ(port->realm(), talk_base::CoturnServer::kRealm);
  std::string key;
  ComputeLongTermKey(talk_base::CoturnServer::kUser, talk_base::CoturnServer::kRealm,
                     talk_base::CoturnServer::kPassword, &key);
  EXPECT_EQ(port->key(), key);
}

TEST_F(TurnPortCoturnTest, WrongPasswordGivesNoCandidate) {
  std::unique_ptr<TurnPort> port = MakePort("not the password");
  port->PrepareAddress();
  Pump([] { return false; }, 300);
  EXPECT_TRUE(port->candidates().empty());
  EXPECT_FALSE(port->allocated());
}

TEST_F(TurnPortCoturnTest, TwoRelayedPortsExchangeMediaThroughAChannel) {
  std::unique_ptr<TurnPort> a = MakePort(talk_base::CoturnServer::kPassword);
  std::unique_ptr<TurnPort> b = MakePort(talk_base::CoturnServer::kPassword);
  a->PrepareAddress();
  b->PrepareAddress();
  ASSERT_TRUE(Pump([&] { return !a->candidates().empty() && !b->candidates().empty(); }));
  Candidate remote_b = b->candidates()[0];
  Candidate remote_a = a->candidates()[0];
  Connection *ab = a->CreateConnection(remote_b, ORIGIN_MESSAGE);
  Connection *ba = b->CreateConnection(remote_a, ORIGIN_MESSAGE);
  ASSERT_TRUE(ab && ba);
  std::vector<std::string> at_b;
  struct Sink : sigslot::has_slots {
    std::vector<std::string> *packets;
    void OnPacket(Connection *, const char *data, size_t size) {
      packets->emplace_back(data, size);
    }
  } sink;
  sink.packets = &at_b;
  ba->SignalReadPacket.connect(&sink, &Sink::OnPacket);

  // Checks both ways make both connections readable and writable.
  ASSERT_TRUE(Pump([&] {
    if (!ab->writable() || !ab->readable())
      ab->Ping(talk_base::Time());
    if (!ba->writable() || !ba->readable())
      ba->Ping(talk_base::Time());
    return ab->writable() && ba->writable() && ab->readable() && ba->readable();
  }));
  TurnEntry *entry = a->FindEntryByAddress(remote_b.address());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->channel(), TurnPort::kFirstChannel);
  EXPECT_EQ(entry->state(), TurnEntry::STATE_UNBOUND) << "pings never start a bind";

  ASSERT_EQ(ab->Send("first", 5), 5);
  EXPECT_EQ(entry->state(), TurnEntry::STATE_BINDING);
  ASSERT_TRUE(Pump([&] { return entry->state() == TurnEntry::STATE_BOUND && !at_b.empty(); }));
  EXPECT_EQ(at_b[0], "first");
  ASSERT_EQ(ab->Send("second", 6), 6);
  ASSERT_TRUE(Pump([&] { return at_b.size() == 2; }));
  EXPECT_EQ(at_b[1], "second") << "as ChannelData";
}

} // namespace
} // namespace cricket
