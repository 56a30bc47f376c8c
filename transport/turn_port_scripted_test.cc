// The TURN port against a server played by the test, on the test clock: the allocation's
// authentication, refreshes, permission renewal and ChannelData checks.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/byte_buffer.h"
#include "base/socket_error.h"
#include "base/thread.h"
#include "testing/fake_clock.h"
#include "testing/wait_until.h"
#include "transport/basic_packet_socket_factory.h"
#include "transport/connection.h"
#include "transport/turn_message.h"
#include "transport/turn_port.h"

namespace cricket {
namespace {

// Drives a real port over loopback UDP against a server object that records what it receives and
// replies when a test tells it to. Port and server share one thread, so neither makes progress
// unless the test runs that thread. Two kinds of time are in play: timers follow the fake clock,
// while packets need real time to cross the socket. Tests therefore alternate between moving the
// clock (Advance, Step) and letting packets through (Pump, Drain). Most begin with Allocate, which
// takes the port through the authentication exchange, and then check counts of recorded requests
// just before and just after a timer is due.
constexpr uint32_t kLoopbackIp = 0x7F000001;
const char kUser[] = "user";
const char kPassword[] = "pass";
const char kRealm[] = "realm";
// The relayed and peer addresses are just values carried in messages; the test opens no socket on
// either of them.
const talk_base::SocketAddress kRelayed(kLoopbackIp, 50000);
const talk_base::SocketAddress kPeer(kLoopbackIp, 6000);

// Keeps each message it can parse and never replies by itself, so an unanswered request stays
// unanswered until the test calls Answer. It serves one client at a time: replies go to whoever
// sent the last packet.
class ScriptedTurnServer : public sigslot::has_slots {
public:
  // Binds to port 0, so the actual port must be read back through address(). The key comes from
  // the same user, realm and password that the port ends up with, which is what makes signed
  // answers verify there.
  explicit ScriptedTurnServer(talk_base::PacketSocketFactory *factory)
      : socket_(factory->CreateUdpSocket(talk_base::SocketAddress(kLoopbackIp, 0), 0, 0)) {
    socket_->SignalReadPacket.connect(this, &ScriptedTurnServer::OnPacket);
    ComputeLongTermKey(kUser, kRealm, kPassword, &key_);
  }

  talk_base::SocketAddress address() const { return socket_->GetLocalAddress(); }

  void OnPacket(talk_base::AsyncPacketSocket *, const char *data, size_t size,
                const talk_base::SocketAddress &from) {
    talk_base::ByteBuffer buffer(data, size);
    auto message = std::make_unique<TurnMessage>();
    // Packets that don't parse are left out of the record but still update client_. After NewPort,
    // client_ points to the old port's socket until the first packet of the new one comes in.
    if (message->Read(&buffer))
      received.push_back(std::move(message));
    client_ = from;
  }

  // Counts retransmissions too, so an equality check on it also fails if a request is sent twice.
  // Where the clock runs on with a request unanswered, use Transactions instead.
  size_t Count(uint16_t type) const {
    size_t count = 0;
    for (const auto &message : received)
      count += message->type() == type;
    return count;
  }

  // Requests of `type` apart from their retransmissions.
  size_t Transactions(uint16_t type) const {
    // A retransmission repeats its request's transaction ID, so the set collapses it: three
    // sendings of one refresh count as 1.
    std::set<std::string> ids;
    for (const auto &message : received) {
      if (message->type() == type)
        ids.insert(message->transaction_id());
    }
    return ids.size();
  }

  // Answers the latest request of `type`; attributes come from `fill`.
  void Answer(uint16_t type, uint16_t response_type, const std::function<void(StunMessage *)> &fill,
              bool sign) {
    // The loop runs to the end on purpose, leaving the last match. If no such request came, the
    // ASSERT leaves just this function: the test is marked failed but its body carries on.
    const StunMessage *request = nullptr;
    for (const auto &message : received) {
      if (message->type() == type)
        request = message.get();
    }
    ASSERT_NE(request, nullptr);
    TurnMessage response;
    response.SetType(response_type);
    response.SetTransactionId(request->transaction_id());
    fill(&response);
    // The integrity attribute covers the attributes in front of it, so it has to be added after
    // `fill` has run.
    if (sign)
      response.AddMessageIntegrity(key_);
    Send(&response);
  }

  void Send(const StunMessage *message) {
    talk_base::ByteBuffer buffer;
    message->Write(&buffer);
    SendRaw(std::string(buffer.Data(), buffer.Length()));
  }
  // Needs an earlier packet from the port, since that is where client_ comes from.
  void SendRaw(const std::string &bytes) { socket_->SendTo(bytes.data(), bytes.size(), client_); }

  std::vector<std::unique_ptr<TurnMessage>> received;
  // Public so that a test can replace it and produce answers signed with a wrong key.
  std::string key_;

private:
  std::unique_ptr<talk_base::AsyncPacketSocket> socket_;
  talk_base::SocketAddress client_;
};

// STUN carries an error code as hundreds and remainder: 401 is passed as (4, 1) and 508 as (5, 8).
void AddError(StunMessage *message, int error_class, int number) {
  auto error = CreateStunErrorCodeAttribute();
  error->SetErrorClass(static_cast<uint8_t>(error_class));
  error->SetNumber(static_cast<uint8_t>(number));
  message->AddAttribute(std::move(error));
}

class TurnPortScriptedTest : public ::testing::Test, public sigslot::has_slots {
protected:
  TurnPortScriptedTest() : server_(&factory_) {
    network_.name = "0";
    network_.ip = kLoopbackIp;
    MakePort();
  }

  // A port towards the scripted server, its address errors counted.
  void MakePort() {
    ProtocolAddress address;
    address.address = server_.address();
    port_ = std::make_unique<TurnPort>(&thread_, &factory_, &network_, kLoopbackIp, 0, 0,
                                       std::vector<ProtocolAddress>{address},
                                       RelayCredentials{kUser, kPassword});
    port_->SignalAddressError.connect(this, &TurnPortScriptedTest::OnAddressError);
  }
  void OnAddressError(Port *) { ++address_errors_; }

public:
  // Public because a test body, being in a derived class, takes this method's address through the
  // base class name, which C++ refuses for a protected member.
  void OnConnectionDestroyed(Connection *) { ++connections_destroyed_; }

protected:
  // A fresh port towards the same server, which forgets what it received so far.
  void NewPort() {
    // The old port goes first, then its packets in flight are let in, and then the record is
    // cleared. In another order a late request of the old port would count as one of the new
    // port's. connections_destroyed_ and delivered_ are not reset here.
    port_.reset();
    Drain();
    server_.received.clear();
    address_errors_ = 0;
    MakePort();
  }
  void OnPacket(Connection *, const char *data, size_t size) {
    delivered_.emplace_back(data, size);
  }

  bool Pump(const std::function<bool()> &done) { return talk_base::WaitUntil(&thread_, done); }
  // Lets packets in flight arrive (real time; the test clock stands still).
  void Drain() {
    // A fixed wait, because a test that expects nothing to happen has no condition to pump for.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    while (std::chrono::steady_clock::now() < until) {
      thread_.ProcessMessages(0);
      thread_.socketserver()->Wait(1, true);
    }
  }
  // Moves the test clock in steps, running what comes due.
  void Advance(int ms) {
    // Steps of at most 100 ms make each timer run close to its due time, so a timer it sets in
    // turn starts from about the right moment. The last step takes the remainder: 250 ms goes as
    // 100, 100 and 50.
    for (int step = 0; step < ms; step += 100) {
      clock_.AdvanceTimeMillis(std::min(100, ms - step));
      thread_.ProcessMessages(0);
    }
  }

  // Moves the test clock and lets the packets in flight arrive.
  void Step(int ms) {
    // Moves the clock by the whole `ms` at once, so callers pass small steps. Each call costs at
    // least 3 ms of real time: 30 s in steps of 100 ms takes about a second.
    clock_.AdvanceTimeMillis(ms);
    thread_.ProcessMessages(0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
    while (std::chrono::steady_clock::now() < until) {
      thread_.socketserver()->Wait(1, true);
      thread_.ProcessMessages(0);
    }
  }

  // Allocate, 401, authenticated Allocate, success with `lifetime`, `answer_after_ms` on the test
  // clock after the authenticated request first came (its retransmissions meanwhile).
  void Allocate(uint32_t lifetime, int answer_after_ms = 0) {
    // Expects an empty record, as it looks at received[0] and at exact counts; a second allocation
    // in one test needs NewPort first.
    port_->PrepareAddress();
    ASSERT_TRUE(Pump([&] { return server_.Count(TURN_ALLOCATE_REQUEST) == 1; }));
    // The port can't sign yet: the realm, which goes into the key, arrives with the 401.
    EXPECT_EQ(server_.received[0]->GetAttribute(STUN_ATTR_USERNAME), nullptr);
    EXPECT_EQ(server_.received[0]->GetAttribute(STUN_ATTR_MESSAGE_INTEGRITY), nullptr);
    server_.Answer(
        TURN_ALLOCATE_REQUEST, TURN_ALLOCATE_ERROR_RESPONSE,
        [](StunMessage *m) {
          AddError(m, 4, 1);
          m->AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_REALM, kRealm));
          m->AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_NONCE, "n1"));
        },
        false);
    ASSERT_TRUE(Pump([&] { return server_.Count(TURN_ALLOCATE_REQUEST) == 2; }));
    const StunMessage *second = server_.received.back().get();
    ASSERT_NE(second->GetByteString(STUN_ATTR_USERNAME), nullptr);
    EXPECT_EQ(second->GetByteString(STUN_ATTR_REALM)->GetString(), kRealm);
    EXPECT_EQ(second->GetByteString(STUN_ATTR_NONCE)->GetString(), "n1");
    EXPECT_NE(second->GetAttribute(STUN_ATTR_MESSAGE_INTEGRITY), nullptr);
    // With 1500 this makes 15 steps while the request stays open. Answer then replies to the
    // latest retransmission, which has the same transaction ID as the first sending.
    for (int waited = 0; waited < answer_after_ms; waited += 100)
      Step(100);
    server_.Answer(
        TURN_ALLOCATE_REQUEST, TURN_ALLOCATE_RESPONSE,
        [lifetime](StunMessage *m) {
          m->AddAttribute(std::make_unique<StunXorAddressAttribute>(
              STUN_ATTR_XOR_MAPPED_ADDRESS, talk_base::SocketAddress(kLoopbackIp, 1)));
          m->AddAttribute(
              std::make_unique<StunXorAddressAttribute>(STUN_ATTR_XOR_RELAYED_ADDRESS, kRelayed));
          m->AddAttribute(std::make_unique<StunUInt32Attribute>(STUN_ATTR_LIFETIME, lifetime));
        },
        true);
    ASSERT_TRUE(Pump([&] { return port_->allocated(); }));
  }

  // A refresh success with `lifetime`, signed, and the packets in flight let arrive.
  void AnswerRefresh(uint32_t lifetime) {
    // STUN puts the message class into the type: Refresh is method 4, so its success is 0x0104 and
    // its error 0x0114. The other literal types in these tests are built the same way, from 8 for
    // CreatePermission and 9 for ChannelBind.
    server_.Answer(
        TURN_REFRESH_REQUEST, 0x0104,
        [lifetime](StunMessage *m) {
          m->AddAttribute(std::make_unique<StunUInt32Attribute>(STUN_ATTR_LIFETIME, lifetime));
        },
        true);
    Drain();
  }

  // Creating the connection also makes the port ask for a permission for kPeer, which the tests
  // wait for next. The port owns the connection; the result may be null, so callers check it.
  Connection *ConnectToPeer() {
    Candidate remote;
    remote.set_protocol("udp");
    remote.set_type("turn");
    remote.set_address(kPeer);
    Connection *connection = port_->CreateConnection(remote, ORIGIN_MESSAGE);
    if (connection)
      connection->SignalReadPacket.connect(this, &TurnPortScriptedTest::OnPacket);
    return connection;
  }

  void AnswerPermission() {
    server_.Answer(
        TURN_CREATE_PERMISSION_REQUEST, 0x0108, [](StunMessage *) {}, true);
  }

  // The order of these members matters: the fake clock is in place before the thread and port
  // exist, the factory needs the thread, and the server needs the factory. port_ is declared after
  // them and so is destroyed before them.
  talk_base::ScopedFakeClock clock_;
  talk_base::AutoThread thread_;
  talk_base::BasicPacketSocketFactory factory_{&thread_};
  talk_base::Network network_;
  ScriptedTurnServer server_;
  std::unique_ptr<TurnPort> port_;
  int address_errors_ = 0;
  int connections_destroyed_ = 0;
  std::vector<std::string> delivered_;
};

TEST_F(TurnPortScriptedTest, UnboundEntriesRenewTheirPermissionBeforeItLapses) {
  Allocate(3600); // no refresh needed within the test
  ASSERT_NE(ConnectToPeer(), nullptr);
  ASSERT_TRUE(Pump([&] { return server_.Count(TURN_CREATE_PERMISSION_REQUEST) == 1; }));
  // Each round answers the previous request first, which ends its retransmissions and keeps Count
  // exact. The clock stands still between request and answer, so the 240 s are the same counted
  // from either.
  for (size_t renewal = 2; renewal <= 4; ++renewal) {
    AnswerPermission();
    Drain();
    Advance(TurnPort::kPermissionRefreshMs - 100);
    EXPECT_EQ(server_.Count(TURN_CREATE_PERMISSION_REQUEST), renewal - 1);
    Advance(100);
    ASSERT_TRUE(Pump([&] { return server_.Count(TURN_CREATE_PERMISSION_REQUEST) == renewal; }))
        << "renewal " << renewal << " within the 300 s lifetime";
  }
}

TEST_F(TurnPortScriptedTest, RefreshIsPlannedAheadAndAFailedOneIsRetried) {
  Allocate(600);
  // 600 s is above the 120 s threshold, so the refresh is due 60 s before the end, at 540 s; the
  // check brackets it to within 100 ms.
  Advance(540000 - 100);
  EXPECT_EQ(server_.Count(TURN_REFRESH_REQUEST), 0u);
  Advance(100);
  ASSERT_TRUE(Pump([&] { return server_.Count(TURN_REFRESH_REQUEST) == 1; }));
  EXPECT_EQ(server_.received.back()->GetAttribute(STUN_ATTR_LIFETIME), nullptr);
  server_.Answer(
      TURN_REFRESH_REQUEST, 0x0114, [](StunMessage *m) { AddError(m, 5, 0); }, false);
  Drain();
  EXPECT_EQ(address_errors_, 0);
  Advance(TurnPort::kRefreshRetryMs);
  ASSERT_TRUE(Pump([&] { return server_.Count(TURN_REFRESH_REQUEST) == 2; })) << "retried";
  AnswerRefresh(600);
  Advance(540000);
  ASSERT_TRUE(Pump([&] { return server_.Count(TURN_REFRESH_REQUEST) >= 3; }));
  EXPECT_EQ(address_errors_, 0);
}

TEST_F(TurnPortScriptedTest, RefreshLeavesAheadOfTheLifetimesEnd) {
  struct Case {
    uint32_t lifetime_s;
    int delay_ms;
  };
  // From 120 s up a minute ahead; below, at half the lifetime.
  const Case cases[] = {{600, 540000}, {120, 60000}, {119, 59500}, {90, 45000},
                        {30, 15000},   {3, 1500},    {2, 1000}};
  // At 120 s both rules give 60 s, so the delay has no jump there. For 119 s half is 59.5 s, and
  // for 2 s half is 1 s, which is also the least allowed margin before the end.
  for (const Case &test : cases) {
    SCOPED_TRACE(test.lifetime_s);
    NewPort();
    Allocate(test.lifetime_s);
    Advance(test.delay_ms - 100);
    EXPECT_EQ(server_.Count(TURN_REFRESH_REQUEST), 0u);
    Advance(100);
    ASSERT_TRUE(Pump([&] { return server_.Count(TURN_REFRESH_REQUEST) == 1; }));
  }
}

// The lifetime counts from the request's first sending: the server may have granted it then,
// however late its answer came.
TEST_F(TurnPortScriptedTest, AllocationWithoutASuccessfulRefreshLapsesAtItsEnd) {
  for (const int answer_after_ms : {0, 1500}) {
    SCOPED_TRACE(answer_after_ms);
    if (answer_after_ms != 0)
      NewPort();
    connections_destroyed_ = 0;
    Allocate(30, answer_after_ms);
    // Time already spent waiting for the answer is off the lifetime: with 1500 ms, 28500 ms remain
    // from here.
    const int lifetime_left_ms = 30000 - answer_after_ms;
    Connection *connection = ConnectToPeer();
    ASSERT_NE(connection, nullptr);
    connection->SignalDestroyed.connect(this, &TurnPortScriptedTest::OnConnectionDestroyed);
    ASSERT_TRUE(Pump([&] { return server_.Count(TURN_CREATE_PERMISSION_REQUEST) == 1; }));
    AnswerPermission();
    // Every refresh is refused; the port keeps trying until the lifetime is over.
    int elapsed_ms = 0;
    size_t answered = 0;
    // The extra second ends the loop if the port never lapses; the exact comparison after it then
    // fails.
    while (!port_->lapsed() && elapsed_ms < lifetime_left_ms + 1000) {
      Step(100);
      elapsed_ms += 100;
      // Going by transactions gives each refresh one refusal, however often it was retransmitted.
      // For the 30 s grant, refreshes leave at about 15, 20 and 25 s, which gives the three
      // expected below.
      if (server_.Transactions(TURN_REFRESH_REQUEST) > answered) {
        ++answered;
        server_.Answer(
            TURN_REFRESH_REQUEST, 0x0114, [](StunMessage *m) { AddError(m, 4, 3); }, false);
      }
      if (elapsed_ms < lifetime_left_ms) {
        ASSERT_EQ(address_errors_, 0) << elapsed_ms;
        ASSERT_EQ(port_->SendTo("x", 1, kPeer, true), 1) << elapsed_ms;
      }
    }
    EXPECT_EQ(elapsed_ms, lifetime_left_ms);
    EXPECT_GE(answered, 3u) << "retried before the end";
    EXPECT_EQ(address_errors_, 1);
    EXPECT_FALSE(port_->allocated());
    EXPECT_EQ(port_->SendTo("x", 1, kPeer, true), -1);
    EXPECT_EQ(port_->GetError(), talk_base::kSocketErrorNotConnected);
    // The connection needn't be gone at the moment of the lapse, just once the thread has run on.
    ASSERT_TRUE(Pump([&] { return connections_destroyed_ == 1; }));
    EXPECT_TRUE(port_->connections().empty());
  }
}

TEST_F(TurnPortScriptedTest, ASuccessfulRefreshPutsTheLapseOff) {
  Allocate(30);
  Advance(15000);
  ASSERT_TRUE(Pump([&] { return server_.Count(TURN_REFRESH_REQUEST) == 1; }));
  AnswerRefresh(30);
  // Ends at 35 s, past the first grant's end at 30 s but within the renewed one.
  Advance(20000);
  EXPECT_TRUE(port_->allocated()) << "renewed at 15 s until 45 s";
  EXPECT_EQ(address_errors_, 0);
  // The second refresh fell due at 30 s and went unanswered for 5 s, so retransmissions may have
  // come in; hence Transactions, not Count.
  ASSERT_TRUE(Pump([&] { return server_.Transactions(TURN_REFRESH_REQUEST) == 2; }));
}

TEST_F(TurnPortScriptedTest, RefusedPermissionAndChannelBindAreTriedAgainAtTheNextRenewal) {
  Allocate(600);
  ASSERT_NE(ConnectToPeer(), nullptr);
  ASSERT_TRUE(Pump([&] { return server_.Count(TURN_CREATE_PERMISSION_REQUEST) == 1; }));
  server_.Answer(
      TURN_CREATE_PERMISSION_REQUEST, 0x0118, [](StunMessage *m) { AddError(m, 5, 8); }, false);
  Drain();
  // A refusal does not bring the next attempt forward: it comes at the normal renewal, 240 s on.
  Advance(TurnPort::kPermissionRefreshMs - 100);
  EXPECT_EQ(server_.Count(TURN_CREATE_PERMISSION_REQUEST), 1u);
  Advance(100);
  ASSERT_TRUE(Pump([&] { return server_.Count(TURN_CREATE_PERMISSION_REQUEST) == 2; }));
  AnswerPermission();
  Drain();

  // The first payload to a peer also sets off the channel binding. The result is the payload's
  // size, without any TURN framing.
  ASSERT_EQ(port_->SendTo("media", 5, kPeer, true), 5);
  ASSERT_TRUE(Pump([&] { return server_.Count(TURN_CHANNEL_BIND_REQUEST) == 1; }));
  server_.Answer(
      TURN_CHANNEL_BIND_REQUEST, 0x0119, [](StunMessage *m) { AddError(m, 5, 0); }, false);
  Drain();
  TurnEntry *entry = port_->FindEntryByAddress(kPeer);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->state(), TurnEntry::STATE_BINDING) << "still sending indications";
  // The clock ends at 480 s, short of the 540 s at which a 600 s allocation is refreshed, so no
  // refresh mixes in.
  Advance(TurnPort::kChannelRebindMs - 100);
  EXPECT_EQ(server_.Count(TURN_CHANNEL_BIND_REQUEST), 1u);
  Advance(100);
  ASSERT_TRUE(Pump([&] { return server_.Count(TURN_CHANNEL_BIND_REQUEST) == 2; }));
  server_.Answer(
      TURN_CHANNEL_BIND_REQUEST, 0x0109, [](StunMessage *) {}, true);
  ASSERT_TRUE(Pump([&] { return entry->state() == TurnEntry::STATE_BOUND; }));
}

TEST_F(TurnPortScriptedTest, ChannelDataLengthIsChecked) {
  Allocate(600);
  Connection *connection = ConnectToPeer();
  ASSERT_NE(connection, nullptr);
  connection->ReceivedPing();
  // Builds the 4-byte ChannelData header, channel then length, both high byte first: 0x4000 and
  // 101 give 40 00 00 65. The stated length is separate from the payload so the two can disagree.
  auto channel_data = [](uint16_t channel, uint16_t length, size_t payload) {
    std::string bytes;
    bytes += static_cast<char>(channel >> 8);
    bytes += static_cast<char>(channel & 0xFF);
    bytes += static_cast<char>(length >> 8);
    bytes += static_cast<char>(length & 0xFF);
    return bytes + std::string(payload, 'd');
  };
  // The valid packet goes last, so by the time it is delivered the two bad ones have normally been
  // handled; the Drain catches stragglers.
  server_.SendRaw(channel_data(TurnPort::kFirstChannel, 101, 100));
  server_.SendRaw(channel_data(TurnPort::kFirstChannel + 1, 10, 10));
  server_.SendRaw(channel_data(TurnPort::kFirstChannel, 100, 100));
  ASSERT_TRUE(Pump([&] { return !delivered_.empty(); }));
  Drain();
  ASSERT_EQ(delivered_.size(), 1u) << "too long, or an unknown channel: dropped";
  EXPECT_EQ(delivered_[0].size(), 100u);
}

TEST_F(TurnPortScriptedTest, SuccessWithAWrongIntegrityIsDropped) {
  port_->PrepareAddress();
  ASSERT_TRUE(Pump([&] { return server_.Count(TURN_ALLOCATE_REQUEST) == 1; }));
  // No 401 has been sent, so the port has no realm and no key yet when this signed success reaches
  // it.
  server_.key_ = "not the key";
  server_.Answer(
      TURN_ALLOCATE_REQUEST, TURN_ALLOCATE_RESPONSE,
      [](StunMessage *m) {
        m->AddAttribute(
            std::make_unique<StunXorAddressAttribute>(STUN_ATTR_XOR_MAPPED_ADDRESS, kRelayed));
        m->AddAttribute(
            std::make_unique<StunXorAddressAttribute>(STUN_ATTR_XOR_RELAYED_ADDRESS, kRelayed));
        m->AddAttribute(std::make_unique<StunUInt32Attribute>(STUN_ATTR_LIFETIME, 600));
      },
      true);
  Drain();
  EXPECT_FALSE(port_->allocated());
  // Dropping the answer must not use up the transaction: the Allocate request stays pending, so a
  // later answer can still complete it.
  EXPECT_EQ(port_->requests()->size(), 1u) << "still waiting for a genuine answer";
}

} // namespace
} // namespace cricket
