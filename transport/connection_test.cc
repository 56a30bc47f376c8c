/*
 * Drives one connection through a fake port and a fake clock. Pings leave through the port, which
 * records them, and the peer's side is played by hand-built packets fed into OnReadPacket. Ping
 * and UpdateState take the time as an argument, while the round trip and the moment of a received
 * ping follow the fake clock, so a test sets whichever of the two its limit depends on.
 */
#include "transport/connection.h"

#include <gtest/gtest.h>

#include <string>

#include "base/socket_error.h"
#include "base/thread.h"
#include "base/time_utils.h"
#include "testing/fake_clock.h"
#include "testing/fake_port.h"

namespace cricket {
namespace {

const talk_base::SocketAddress kPeer(0x7F000001, 6000);
const char kRemoteFragment[] = "REMOTEFRAGMENT16";

// The clock starts just below the 32-bit wrap so that every timeline crosses it.
class ConnectionTest : public ::testing::Test, public sigslot::has_slots {
protected:
  ConnectionTest() : port_(&thread_, &network_) {
    port_.PrepareAddress();
    Candidate remote;
    remote.set_address(kPeer);
    remote.set_protocol("udp");
    remote.set_username(kRemoteFragment);
    connection_ = port_.CreateConnection(remote, ORIGIN_MESSAGE);
    connection_->SignalStateChange.connect(this, &ConnectionTest::OnStateChange);
    connection_->SignalDestroyed.connect(this, &ConnectionTest::OnDestroyed);
    connection_->SignalReadPacket.connect(this, &ConnectionTest::OnReadPacket);
    start_ = talk_base::Time();
  }

  void OnStateChange(Connection *) { ++state_changes_; }
  void OnDestroyed(Connection *) { ++destroyed_; }
  void OnReadPacket(Connection *, const char *data, size_t size) { read_.assign(data, size); }

  // Unsigned addition wraps: the start is 4096 ms below the wrap, so At(5000) comes out as 904.
  uint32_t At(uint32_t ms) const { return start_ + ms; }
  void MoveTo(uint32_t ms) { clock_.SetTimeMillis(kStart + ms); }

  // Answers the latest ping with a response (or an error response of `code`).
  void Answer(int code = 0) {
    // The answer must carry the ping's transaction id to be matched to it, so the ping is read
    // back from the port first.
    StunMessage ping;
    ASSERT_TRUE(port_.LastStun(&ping));
    const std::string username = std::string(kRemoteFragment) + port_.username_fragment();
    ASSERT_EQ(ping.GetByteString(STUN_ATTR_USERNAME)->GetString(), username);
    const std::string answer =
        StunPacket(code ? STUN_BINDING_ERROR_RESPONSE : STUN_BINDING_RESPONSE, username,
                   ping.transaction_id(), code);
    connection_->OnReadPacket(answer.data(), answer.size());
  }

  void MakeReadable() {
    // The peer's request names its receiver first: our fragment, then the remote one, the reverse
    // of what Answer expects.
    const std::string ping =
        StunPacket(STUN_BINDING_REQUEST, port_.username_fragment() + kRemoteFragment);
    connection_->OnReadPacket(ping.data(), ping.size());
  }

  static constexpr int64_t kStart = 0xFFFFF000LL;
  // Declared first, so the fake time is in place before the thread and the port are built, and
  // outlasts them.
  talk_base::ScopedFakeClock clock_{kStart};
  talk_base::AutoThread thread_;
  talk_base::Network network_;
  FakePort port_;
  Connection *connection_ = nullptr;
  uint32_t start_ = 0;
  int state_changes_ = 0;
  int destroyed_ = 0;
  std::string read_;
};

TEST_F(ConnectionTest, RoundTripEstimateFromAnsweredPings) {
  EXPECT_EQ(connection_->rtt(), 3000u);
  connection_->Ping(At(0));
  MoveTo(100);
  Answer();
  EXPECT_TRUE(connection_->writable());
  // (3 × 3000 + 100) / 4 = 2275; after the second answer (3 × 2275 + 100) / 4 = 1731.25, cut to
  // 1731.
  EXPECT_EQ(connection_->rtt(), 2275u);
  connection_->Ping(At(100));
  MoveTo(200);
  Answer();
  EXPECT_EQ(connection_->rtt(), 1731u);
  EXPECT_EQ(connection_->unanswered_pings(), 0u);
}

TEST_F(ConnectionTest, UnansweredPingsMakeItConnectingThenTimedOut) {
  connection_->Ping(At(0));
  Answer();
  ASSERT_TRUE(connection_->writable());
  // RTT now (3 × 3000 + 0) / 4 = 2250: estimate 3000.
  for (uint32_t t = 0; t < 4000; t += 1000)
    connection_->Ping(At(t + 1000));
  connection_->UpdateState(At(100000));
  EXPECT_TRUE(connection_->writable()) << "four unanswered pings never leave writable";
  connection_->Ping(At(5000));
  // The fifth unanswered ping went out at 5000 and is given the 3000 estimate, so the limit is
  // 8000 and must be passed. The 5000 ms counted from the first unanswered one, sent at 1000, ran
  // out at 6000 already.
  connection_->UpdateState(At(8000));
  EXPECT_TRUE(connection_->writable());
  connection_->UpdateState(At(8001));
  EXPECT_EQ(connection_->write_state(), Connection::STATE_WRITE_CONNECT);
  // The write timeout counts from the ping at 1000 too: 1000 + 15000 = 16000, again to be passed.
  connection_->UpdateState(At(16000));
  EXPECT_EQ(connection_->write_state(), Connection::STATE_WRITE_CONNECT);
  connection_->UpdateState(At(16001));
  EXPECT_EQ(connection_->write_state(), Connection::STATE_WRITE_TIMEOUT);
}

TEST_F(ConnectionTest, ReadTimeoutThirtySecondsAfterTheLastPing) {
  MoveTo(10000);
  MakeReadable();
  ASSERT_TRUE(connection_->readable());
  // The last ping came at 10000, so the limit is 40000, and here reaching it is enough.
  connection_->UpdateState(At(39999));
  EXPECT_TRUE(connection_->readable());
  connection_->UpdateState(At(40000));
  EXPECT_FALSE(connection_->readable());
}

TEST_F(ConnectionTest, ErrorAnswers) {
  struct Case {
    int code;
    Connection::WriteState after;
  } cases[] = {{400, Connection::STATE_WRITE_TIMEOUT}, {401, Connection::STATE_WRITE_CONNECT},
               {420, Connection::STATE_WRITE_CONNECT}, {430, Connection::STATE_WRITE_CONNECT},
               {500, Connection::STATE_WRITE_CONNECT}, {438, Connection::STATE_WRITE_TIMEOUT}};
  for (const Case &c : cases) {
    // The cases share one connection, so the state left by the previous one is reset.
    connection_->SetWriteState(Connection::STATE_WRITE_CONNECT);
    connection_->Ping(At(0));
    Answer(c.code);
    EXPECT_EQ(connection_->write_state(), c.after) << c.code;
  }
}

TEST_F(ConnectionTest, DataNeedsReadabilityAndRestartsChecks) {
  // The top two bits of the first byte are 10 where STUN has 00, so this counts as data.
  const std::string media = "\x80\x60media";
  connection_->OnReadPacket(media.data(), media.size());
  EXPECT_TRUE(read_.empty()) << "not readable: dropped";
  MakeReadable();
  connection_->SetWriteState(Connection::STATE_WRITE_TIMEOUT);
  connection_->OnReadPacket(media.data(), media.size());
  EXPECT_EQ(read_, media);
  EXPECT_EQ(connection_->write_state(), Connection::STATE_WRITE_CONNECT);
}

TEST_F(ConnectionTest, RequestWithAnotherRemoteUsernameGetsBadRequest) {
  // Our fragment is right, but the rest is not this remote's.
  const std::string other = StunPacket(STUN_BINDING_REQUEST, port_.username_fragment() + "OTHR");
  connection_->OnReadPacket(other.data(), other.size());
  StunMessage answer;
  ASSERT_TRUE(port_.LastStun(&answer));
  EXPECT_EQ(answer.type(), STUN_BINDING_ERROR_RESPONSE);
  EXPECT_EQ(answer.GetErrorCode()->GetPeerCode(), 400);
  EXPECT_FALSE(connection_->readable());
}

TEST_F(ConnectionTest, SendOnlyWhenWritable) {
  EXPECT_EQ(connection_->Send("x", 1), -1);
  EXPECT_EQ(connection_->GetError(), talk_base::kSocketErrorWouldBlock);
  EXPECT_TRUE(port_.sent.empty());
  connection_->Ping(At(0));
  Answer();
  // Drops the recorded ping, so the count below is of payload alone.
  port_.sent.clear();
  EXPECT_EQ(connection_->Send("xy", 2), 2);
  ASSERT_EQ(port_.sent.size(), 1u);
  EXPECT_TRUE(port_.sent[0].payload);
  port_.send_result = -1;
  port_.error = 10057;
  EXPECT_EQ(connection_->Send("xy", 2), -1);
  EXPECT_EQ(connection_->GetError(), 10057);
}

TEST_F(ConnectionTest, DestroyReportsTwoChangesThenDeletesThroughTheQueue) {
  MakeReadable();
  connection_->Ping(At(0));
  Answer();
  // Both directions are up by now, so destroying changes the read and the write state, one signal
  // each.
  state_changes_ = 0;
  connection_->Destroy();
  EXPECT_EQ(state_changes_, 2);
  EXPECT_EQ(destroyed_, 0);
  // Runs the posted deletion; connection_ dangles from here on and must not be used.
  thread_.ProcessMessages(0);
  EXPECT_EQ(destroyed_, 1);
  EXPECT_TRUE(port_.connections().empty());
}

TEST_F(ConnectionTest, PruneActsOnce) {
  connection_->Ping(At(0));
  connection_->Prune();
  EXPECT_EQ(connection_->write_state(), Connection::STATE_WRITE_TIMEOUT);
  const int changes = state_changes_;
  connection_->Prune();
  EXPECT_EQ(state_changes_, changes);
  // Even a valid ping from the peer does not restart the checks.
  MakeReadable();
  EXPECT_EQ(connection_->write_state(), Connection::STATE_WRITE_TIMEOUT) << "pruned stays";
}

} // namespace
} // namespace cricket
