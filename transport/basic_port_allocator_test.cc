/*
 * Drives whole sessions on a fake clock, with a network manager that reads its adapters from the
 * fixture. Begin creates a session, connects the two recording slots and runs the queued messages,
 * so the first allocation pass is over when it returns. Advance then moves time and delivers what
 * has come due, letting the tests check phases to the millisecond. Ports, candidates and sequence
 * counts are the evidence.
 */
#include "transport/basic_port_allocator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/thread.h"
#include "testing/fake_clock.h"
#include "transport/basic_network_manager.h"
#include "transport/basic_port_allocator_session.h"

namespace cricket {
namespace {

// Differs between tests in type, which decides the mobile factor, and in address, which decides
// whether an existing sequence still matches.
AdapterInfo LoopbackAdapter(int type = kIfTypeEthernet, const std::string &ip = "127.0.0.1") {
  AdapterInfo adapter;
  adapter.description = "test adapter";
  adapter.ip_address = ip;
  adapter.ip_mask = "255.0.0.0";
  adapter.gateway = "0.0.0.0";
  adapter.type = type;
  return adapter;
}

class BasicPortAllocatorTest : public ::testing::Test, public sigslot::has_slots {
protected:
  // The lambda copies adapters_ each time the manager lists networks, so a test simulates a
  // network change by assigning to adapters_.
  BasicPortAllocatorTest()
      : network_manager_([this](std::vector<AdapterInfo> *out) {
          *out = adapters_;
          return true;
        }),
        allocator_(&network_manager_) {}

  void Begin() {
    // The cast holds because CreateSession makes exactly this type.
    session_.reset(static_cast<BasicPortAllocatorSession *>(allocator_.CreateSession("audio_rtp")));
    // Connected before GetInitialPorts, so that no early report is missed.
    session_->SignalPortReady.connect(this, &BasicPortAllocatorTest::OnPortReady);
    session_->SignalCandidatesReady.connect(this, &BasicPortAllocatorTest::OnCandidatesReady);
    session_->GetInitialPorts();
    thread_.ProcessMessages(0);
  }

  // Moves the clock in one jump and then processes messages once; what those messages post for
  // later needs another call.
  void Advance(int ms) {
    clock_.AdvanceTimeMillis(ms);
    thread_.ProcessMessages(0);
  }

  void OnPortReady(PortAllocatorSession *, Port *) { ++ports_ready_; }
  void OnCandidatesReady(PortAllocatorSession *, const std::vector<Candidate> &candidates) {
    for (const Candidate &candidate : candidates)
      candidates_.push_back(candidate);
  }

  std::vector<std::string> Protocols() const {
    std::vector<std::string> protocols;
    for (const Candidate &candidate : candidates_)
      protocols.push_back(candidate.type() + "/" + candidate.protocol());
    return protocols;
  }

  // Declared first, so the thread and the session run on fake time from their beginning.
  talk_base::ScopedFakeClock clock_;
  talk_base::AutoThread thread_;
  std::vector<AdapterInfo> adapters_ = {LoopbackAdapter()};
  talk_base::BasicNetworkManager network_manager_;
  BasicPortAllocator allocator_;
  // Declared after the allocator and the thread, so it is destroyed before both.
  std::unique_ptr<BasicPortAllocatorSession> session_;
  int ports_ready_ = 0;
  std::vector<Candidate> candidates_;
};

TEST_F(BasicPortAllocatorTest, UdpAndStunAtOnceTcpPhaseAfterStart) {
  allocator_.SetStunAddress(talk_base::SocketAddress(0x7F000001, 9));
  Begin();
  ASSERT_EQ(session_->sequence_count(), 1u);
  const std::vector<Port *> ports = session_->ports();
  // One sequence on the single adapter makes a UDP and a STUN port in its first phase; TCP waits
  // for StartGetAllPorts.
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0]->type(), "local");
  EXPECT_FLOAT_EQ(ports[0]->preference(), 1.0f);
  EXPECT_EQ(ports[1]->type(), "stun");
  EXPECT_FLOAT_EQ(ports[1]->preference(), 0.9f);
  // The STUN port has had no answer, so it is listed but has not reported an address.
  EXPECT_EQ(ports_ready_, 1) << "the UDP port is ready at once";
  EXPECT_EQ(Protocols(), (std::vector<std::string>{"local/udp"})) << "reported once";
  EXPECT_EQ(candidates_[0].name(), "audio_rtp");
  EXPECT_FALSE(session_->IsGettingAllPorts());

  session_->StartGetAllPorts();
  EXPECT_TRUE(session_->IsGettingAllPorts());
  // 999 ms brings no third port and one more millisecond does, which pins the TCP phase to 1000 ms
  // after the start.
  Advance(999);
  EXPECT_EQ(session_->ports().size(), 2u);
  Advance(1);
  ASSERT_EQ(session_->ports().size(), 3u) << "the TCP port a second after the start";
  EXPECT_EQ(session_->ports()[2]->candidates().at(0).protocol(), "tcp");
  EXPECT_FLOAT_EQ(session_->ports()[2]->preference(), 0.8f);
  EXPECT_EQ(Protocols(), (std::vector<std::string>{"local/udp", "local/tcp"}));
  // Further allocation passes run in this time, and each finds UDP, TCP and STUN covered by the
  // first sequence.
  Advance(2000);
  EXPECT_EQ(session_->sequence_count(), 1u) << "the same network gets no second sequence";
  EXPECT_EQ(candidates_.size(), 2u);
  session_->StopGetAllPorts();
  EXPECT_FALSE(session_->IsGettingAllPorts());
}

TEST_F(BasicPortAllocatorTest, MobileBroadbandGetsOneTenth) {
  adapters_ = {LoopbackAdapter(kIfTypeWwanPp)};
  allocator_.SetStunAddress(talk_base::SocketAddress(0x7F000001, 9));
  Begin();
  const std::vector<Port *> ports = session_->ports();
  ASSERT_EQ(ports.size(), 2u);
  // The usual 1.0 and 0.9, each multiplied by 0.1.
  EXPECT_FLOAT_EQ(ports[0]->preference(), 0.1f);
  EXPECT_FLOAT_EQ(ports[1]->preference(), 0.09f);
}

TEST_F(BasicPortAllocatorTest, NothingToAllocateMakesNoSequence) {
  // The flags rule out UDP and TCP. With no STUN address and no relay servers, DoAllocate rules
  // out the rest, so the network is skipped.
  allocator_.set_flags(PORTALLOCATOR_DISABLE_UDP | PORTALLOCATOR_DISABLE_TCP);
  Begin();
  EXPECT_EQ(session_->sequence_count(), 0u);
  EXPECT_TRUE(session_->ports().empty());
}

TEST_F(BasicPortAllocatorTest, ChangedAddressGetsANewSequence) {
  allocator_.set_flags(PORTALLOCATOR_DISABLE_TCP);
  Begin();
  session_->StartGetAllPorts();
  ASSERT_EQ(session_->sequence_count(), 1u);
  adapters_ = {LoopbackAdapter(kIfTypeEthernet, "127.0.0.2")};
  // One update interval makes the manager list the adapters again and report the new address.
  Advance(talk_base::BasicNetworkManager::kUpdateIntervalMs);
  EXPECT_EQ(session_->sequence_count(), 2u);
  // The port on the old address stays beside the new one; a network change adds and does not
  // replace.
  EXPECT_EQ(session_->ports().size(), 2u);
}

TEST_F(BasicPortAllocatorTest, ShakerDestroysConnectionsOfReadyPorts) {
  allocator_.set_flags(PORTALLOCATOR_ENABLE_SHAKER | PORTALLOCATOR_DISABLE_TCP);
  Begin();
  session_->StartGetAllPorts();
  Port *port = session_->ports().at(0);
  Candidate remote;
  remote.set_protocol("udp");
  remote.set_address(talk_base::SocketAddress(0x7F000001, 7));
  ASSERT_NE(port->CreateConnection(remote, ORIGIN_MESSAGE), nullptr);
  // The sum is 90001 ms, just past the longest possible delay of 90000, so the shake is due
  // whatever the random value.
  Advance(BasicPortAllocatorSession::kShakeMinDelayMs +
          BasicPortAllocatorSession::kShakeDelaySpreadMs);
  // Destroy only posts the deletion of the connection, so another pass delivers messages still
  // queued.
  Advance(0);
  EXPECT_TRUE(session_->ports().empty()) << "connection shaken off, the expired port went with it";
}

} // namespace
} // namespace cricket
