#include "transport/turn_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_buffer.h"
#include "base/socket_error.h"
#include "base/thread.h"
#include "base/time_utils.h"
#include "testing/coturn_server.h"
#include "testing/fake_clock.h"
#include "testing/wait_until.h"
#include "transport/basic_packet_socket_factory.h"
#include "transport/connection.h"
#include "transport/turn_message.h"

namespace cricket {
namespace {

constexpr uint32_t kLoopbackIp = 0x7F000001;

// Sits between TURN ports and coturn on the test's thread: passes every datagram on, except
// the requests `refuse` picks, which it answers itself with an error of that code (0: pass on).
class RefusingRelay : public sigslot::has_slots {
public:
  RefusingRelay(talk_base::PacketSocketFactory *factory, const talk_base::SocketAddress &server)
      : factory_(factory), server_(server),
        front_(factory->CreateUdpSocket(talk_base::SocketAddress(kLoopbackIp, 0), 0, 0)) {
    front_->SignalReadPacket.connect(this, &RefusingRelay::FromClient);
  }

  talk_base::SocketAddress address() const { return front_->GetLocalAddress(); }

  std::function<int(uint16_t type)> refuse = [](uint16_t) { return 0; };
  int refused = 0;

private:
  void FromClient(talk_base::AsyncPacketSocket *, const char *data, size_t size,
                  const talk_base::SocketAddress &client) {
    talk_base::ByteBuffer buffer(data, size);
    TurnMessage request;
    const int code = request.Read(&buffer) ? refuse(request.type()) : 0;
    if (code) {
      ++refused;
      TurnMessage answer;
      answer.SetType(static_cast<uint16_t>(StunErrorResponseType(request.type())));
      answer.SetTransactionId(request.transaction_id());
      auto error = CreateStunErrorCodeAttribute();
      error->SetErrorClass(static_cast<uint8_t>(code / 100));
      error->SetNumber(static_cast<uint8_t>(code % 100));
      answer.AddAttribute(std::move(error));
      talk_base::ByteBuffer bytes;
      answer.Write(&bytes);
      front_->SendTo(bytes.Data(), bytes.Length(), client);
      return;
    }
    std::unique_ptr<talk_base::AsyncPacketSocket> &upstream = upstream_[client];
    if (!upstream) {
      upstream.reset(factory_->CreateUdpSocket(talk_base::SocketAddress(kLoopbackIp, 0), 0, 0));
      upstream->SignalReadPacket.connect(this, &RefusingRelay::FromServer);
    }
    upstream->SendTo(data, size, server_);
  }

  void FromServer(talk_base::AsyncPacketSocket *socket, const char *data, size_t size,
                  const talk_base::SocketAddress &) {
    for (const auto &entry : upstream_) {
      if (entry.second.get() == socket)
        front_->SendTo(data, size, entry.first);
    }
  }

  talk_base::PacketSocketFactory *factory_;
  talk_base::SocketAddress server_;
  std::unique_ptr<talk_base::AsyncPacketSocket> front_;
  std::map<talk_base::SocketAddress, std::unique_ptr<talk_base::AsyncPacketSocket>> upstream_;
};

// Two relayed ports with a connection each way, both writable.
struct RelayedCall : sigslot::has_slots {
  std::unique_ptr<TurnPort> a;
  std::unique_ptr<TurnPort> b;
  Connection *ab = nullptr;
  Connection *ba = nullptr;
  size_t at_a = 0;
  size_t at_b = 0;
  bool ab_destroyed = false;
  int a_errors = 0;

  void OnAtA(Connection *, const char *, size_t) { ++at_a; }
  void OnAtB(Connection *, const char *, size_t) { ++at_b; }
  void OnAbDestroyed(Connection *) { ab_destroyed = true; }
  void OnAError(Port *) { ++a_errors; }
};

class TurnPortCoturnTest : public ::testing::Test, public sigslot::has_slots {
protected:
  void SetUp() override {
    if (!talk_base::CoturnServer::Available())
      GTEST_SKIP() << "coturn missing (Debian package coturn)";
    coturn_ = std::make_unique<talk_base::CoturnServer>(CoturnArgs());
    std::string reason;
    ASSERT_TRUE(coturn_->Start(&reason)) << reason;
    network_.name = "0";
    network_.ip = kLoopbackIp;
  }
  virtual std::vector<std::string> CoturnArgs() const { return {}; }

  // `server`: where the port sends its TURN traffic, coturn itself unless given.
  std::unique_ptr<TurnPort> MakePort(const std::string &password,
                                     const talk_base::SocketAddress &server_address = {}) {
    ProtocolAddress server;
    server.address = server_address.IsNil() ? coturn_->address() : server_address;
    RelayCredentials credentials{talk_base::CoturnServer::kUser, password};
    auto port = std::make_unique<TurnPort>(&thread_, &factory_, &network_, kLoopbackIp, 0, 0,
                                           std::vector<ProtocolAddress>{server}, credentials);
    port->set_name("audio_rtp");
    return port;
  }

  // Allocates both ports (a through `a_server` when given) and makes both connections
  // writable.
  void StartCall(RelayedCall *call, const talk_base::SocketAddress &a_server = {}) {
    call->a = MakePort(talk_base::CoturnServer::kPassword, a_server);
    call->b = MakePort(talk_base::CoturnServer::kPassword);
    call->a->SignalAddressError.connect(call, &RelayedCall::OnAError);
    call->a->PrepareAddress();
    call->b->PrepareAddress();
    ASSERT_TRUE(
        Pump([&] { return !call->a->candidates().empty() && !call->b->candidates().empty(); }));
    call->ab = call->a->CreateConnection(call->b->candidates()[0], ORIGIN_MESSAGE);
    call->ba = call->b->CreateConnection(call->a->candidates()[0], ORIGIN_MESSAGE);
    ASSERT_TRUE(call->ab && call->ba);
    call->ab->SignalReadPacket.connect(call, &RelayedCall::OnAtA);
    call->ba->SignalReadPacket.connect(call, &RelayedCall::OnAtB);
    call->ab->SignalDestroyed.connect(call, &RelayedCall::OnAbDestroyed);
    ASSERT_TRUE(CheckBothWays(call->ab, call->ba));
  }

  // Pings both connections until each is readable and writable: one ping at a time each, again
  // once one has gone unanswered for kRepingMs. A ping at every turn of the loop floods coturn
  // under load, and its socket then drops what follows (the first media packet).
  bool CheckBothWays(Connection *ab, Connection *ba) {
    constexpr uint32_t kRepingMs = 100;
    return Pump([&] {
      const uint32_t now = talk_base::Time();
      for (Connection *connection : {ab, ba}) {
        const bool checked = connection->writable() && connection->readable();
        const bool answered = connection->unanswered_pings() == 0;
        if (!checked && (answered || now - connection->last_ping_sent() >= kRepingMs))
          connection->Ping(now);
      }
      return ab->writable() && ba->writable() && ab->readable() && ba->readable();
    });
  }

  bool Pump(const std::function<bool()> &done, int timeout_ms = 5000) {
    return talk_base::WaitUntil(&thread_, done, timeout_ms);
  }

  std::unique_ptr<talk_base::CoturnServer> coturn_;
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
  EXPECT_NE(candidate.address().port(), coturn_->address().port());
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

  ASSERT_TRUE(CheckBothWays(ab, ba));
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

class TurnPortLifetimeTest : public TurnPortCoturnTest {
protected:
  static constexpr int kLifetimeS = 10;
  std::vector<std::string> CoturnArgs() const override {
    return {"--max-allocate-lifetime=" + std::to_string(kLifetimeS)};
  }
};

// Data every 100 ms both ways through allocations that coturn grants for 10 s each: the port
// refreshes at half the lifetime, and data still flows after three lifetimes.
TEST_F(TurnPortLifetimeTest, DataOutlivesThreeShortLifetimes) {
  RelayedCall call;
  StartCall(&call);
  EXPECT_EQ(call.a->lifetime_s(), kLifetimeS) << "coturn's grant";
  const auto start = std::chrono::steady_clock::now();
  for (int window = 0; window < 3 * kLifetimeS / 2; ++window) {
    const size_t at_a = call.at_a;
    const size_t at_b = call.at_b;
    const auto window_end = start + std::chrono::seconds(2 * (window + 1));
    while (std::chrono::steady_clock::now() < window_end) {
      ASSERT_GT(call.ab->Send("a to b", 6), 0) << "window " << window;
      ASSERT_GT(call.ba->Send("b to a", 6), 0) << "window " << window;
      Pump([] { return false; }, 100);
    }
    EXPECT_GT(call.at_b, at_b) << "a to b in seconds " << 2 * window << " to " << 2 * window + 2;
    EXPECT_GT(call.at_a, at_a) << "b to a in seconds " << 2 * window << " to " << 2 * window + 2;
  }
  EXPECT_TRUE(call.a->allocated() && call.b->allocated());
  EXPECT_EQ(call.a_errors, 0);
}

// Every refresh of a's allocation is refused: by the end of its lifetime a stops taking sends,
// its connection is gone and its candidate is reported failed.
TEST_F(TurnPortLifetimeTest, RefusedRefreshesEndTheAllocationWithinItsLifetime) {
  RefusingRelay relay(&factory_, coturn_->address());
  relay.refuse = [](uint16_t type) { return type == TURN_REFRESH_REQUEST ? 403 : 0; };
  RelayedCall call;
  // The allocation is granted somewhere within the call's start, which a loaded machine can
  // stretch over seconds: the report's time is held against both ends of it.
  const auto starting = std::chrono::steady_clock::now();
  StartCall(&call, relay.address());
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(Pump(
      [&] {
        if (!call.ab_destroyed)
          call.ab->Send("a to b", 6);
        return call.a_errors > 0;
      },
      (kLifetimeS + 2) * 1000));
  const auto reported = std::chrono::steady_clock::now();
  EXPECT_LE(reported - started, std::chrono::seconds(kLifetimeS));
  EXPECT_GE(reported - starting, std::chrono::seconds(kLifetimeS - 1))
      << "not before the lifetime's end";
  EXPECT_GE(relay.refused, 2) << "refused, retried, refused";
  EXPECT_GT(call.at_b, 0u) << "data flowed while the allocation lived";
  EXPECT_TRUE(call.a->lapsed());
  EXPECT_EQ(call.a->SendTo("x", 1, call.b->candidates()[0].address(), true), -1);
  EXPECT_EQ(call.a->GetError(), talk_base::kSocketErrorNotConnected);
  EXPECT_TRUE(Pump([&] { return call.ab_destroyed; }));
  EXPECT_TRUE(call.b->allocated()) << "the other port refreshes as usual";
}

// coturn's default lifetimes on the test clock: a ChannelBind that fails once is tried again at
// the next renewal, and the data keeps flowing as Send indications until then.
TEST_F(TurnPortCoturnTest, ChannelBindThatFailsOnceIsBoundAtTheNextRenewal) {
  talk_base::ScopedFakeClock clock;
  RefusingRelay relay(&factory_, coturn_->address());
  relay.refuse = [&relay](uint16_t type) {
    return type == TURN_CHANNEL_BIND_REQUEST && relay.refused == 0 ? 500 : 0;
  };
  RelayedCall call;
  StartCall(&call, relay.address());
  TurnEntry *entry = call.a->FindEntryByAddress(call.b->candidates()[0].address());
  ASSERT_NE(entry, nullptr);
  ASSERT_GT(call.ab->Send("first", 5), 0);
  ASSERT_TRUE(Pump([&] { return relay.refused == 1 && call.at_b > 0; }));
  EXPECT_EQ(entry->state(), TurnEntry::STATE_BINDING) << "the bind was refused";

  // A packet every 100 ms of the test clock up to the renewal; the clock stands still while the
  // renewed bind is answered, so a slow machine cannot make it time out.
  size_t at_b = call.at_b;
  for (int elapsed_ms = 100; elapsed_ms <= TurnPort::kChannelRebindMs; elapsed_ms += 100) {
    ASSERT_EQ(entry->state(), TurnEntry::STATE_BINDING) << elapsed_ms;
    clock.AdvanceTimeMillis(100);
    ASSERT_GT(call.ab->Send("a to b", 6), 0) << elapsed_ms;
    Pump([] { return false; }, 2);
    if (elapsed_ms % 10000 == 0) {
      EXPECT_GT(call.at_b, at_b) << "data in the 10 s up to " << elapsed_ms << " ms";
      at_b = call.at_b;
    }
  }
  ASSERT_TRUE(Pump([&] { return entry->state() == TurnEntry::STATE_BOUND; }));
  const size_t before = call.at_b;
  ASSERT_GT(call.ab->Send("as channel data", 15), 0);
  EXPECT_TRUE(Pump([&] { return call.at_b > before; }));
  EXPECT_EQ(relay.refused, 1);
}

} // namespace
} // namespace cricket
