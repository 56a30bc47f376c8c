#include "transport/transport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/thread.h"
#include "testing/fake_clock.h"
#include "testing/loopback_adapter.h"
#include "transport/basic_network_manager.h"
#include "transport/basic_port_allocator.h"
#include "transport/p2p_transport_channel.h"

namespace cricket {
namespace {

class TransportTest : public ::testing::Test, public sigslot::has_slots {
protected:
  TransportTest()
      : network_manager_(talk_base::LoopbackAdapter()), allocator_(&network_manager_),
        transport_(&allocator_) {
    allocator_.set_flags(PORTALLOCATOR_DISABLE_TCP);
    transport_.SignalCandidatesReady.connect(this, &TransportTest::OnCandidatesReady);
  }
  ~TransportTest() override {
    for (const char *name : {"audio_rtp", "video_rtp"})
      transport_.DestroyChannel(name);
  }

  void OnCandidatesReady(const std::vector<Candidate> &candidates) {
    batches_.push_back(candidates.size());
  }

  talk_base::ScopedFakeClock clock_;
  talk_base::AutoThread thread_;
  talk_base::BasicNetworkManager network_manager_;
  BasicPortAllocator allocator_;
  Transport transport_;
  std::vector<size_t> batches_;
};

TEST_F(TransportTest, ConnectingWithoutChannelsWaitsForTheFirstOne) {
  transport_.ConnectChannels(false);
  EXPECT_FALSE(transport_.connect_requested());
  ASSERT_NE(transport_.CreateChannel("audio_rtp", 0, 0), nullptr);
  EXPECT_EQ(transport_.CreateChannel("audio_rtp", 0, 0), nullptr) << "one channel per name";
  transport_.ConnectChannels(false);
  EXPECT_TRUE(transport_.connect_requested());
  thread_.ProcessMessages(0);
  ASSERT_FALSE(batches_.empty()) << "allocation started";
  for (size_t batch : batches_)
    EXPECT_EQ(batch, 1u) << "after connecting, each candidate goes alone";

  const size_t before = batches_.size();
  ASSERT_NE(transport_.CreateChannel("video_rtp", 0, 0), nullptr);
  thread_.ProcessMessages(0);
  EXPECT_GT(batches_.size(), before) << "a channel created after connecting connects at once";
}

TEST_F(TransportTest, UnknownOrUnwritableChannelsSendNothing) {
  transport_.CreateChannel("audio_rtp", 0x80000, 0x10000);
  EXPECT_FALSE(transport_.SendPacket("video_rtp", "x", 1));
  EXPECT_FALSE(transport_.SendPacket("audio_rtp", "x", 1));
  Candidate orphan;
  orphan.set_name("video_rtcp");
  transport_.AddRemoteCandidate(orphan);
  transport_.DestroyChannel("no such channel");
}

TEST_F(TransportTest, VerifyCandidateScreensAddresses) {
  struct Case {
    const char *address;
    bool accepted;
  } cases[] = {{"192.168.1.5:443", false}, {"8.8.8.8:443", true},   {"8.8.8.8:80", true},
               {"8.8.8.8:1023", false},    {"10.0.0.1:5000", true}, {"0.0.0.0:5000", false},
               {"127.0.0.1:5000", false}};
  for (const Case &c : cases) {
    Candidate candidate;
    talk_base::SocketAddress address;
    ASSERT_TRUE(address.FromString(c.address));
    address.ResolveIP();
    candidate.set_address(address);
    EXPECT_EQ(transport_.VerifyCandidate(candidate), c.accepted) << c.address;
  }
}

} // namespace
} // namespace cricket
