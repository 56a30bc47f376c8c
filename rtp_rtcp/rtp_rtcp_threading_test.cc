// Every module slot and the manager's frame hand-over called from foreign threads while the RTP
// thread runs the manager's timers: all of it is carried to the RTP thread (run under TSan).
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/thread.h"
#include "rtp_rtcp/rtp_packet_builder.h"
#include "rtp_rtcp/rtp_rtcp_mgr_impl.h"
#include "rtp_rtcp/rtp_rtcp_test_support.h"

namespace webrtc {
namespace {

// Hands every packet a module sends to the other module, from the RTP thread.
class CrossTransport : public Transport {
public:
  // RTP is only counted; of the two kinds, just RTCP goes on to the peer.
  int SendPacket(int, const void *, int length) override {
    ++rtp;
    return length;
  }
  int SendRTCPPacket(int, const void *data, int length) override {
    ++rtcp;
    // The peer is called from inside the sending module's call, and what it parses is dropped: the
    // call itself is what the test exercises.
    if (peer) {
      RtcpTimingBlock timing;
      RtcpReceiveReport report;
      bool has_timing = false, invalid = false, has_report = false;
      peer->IncomingRtcpPacket(static_cast<const uint8_t *>(data), length, 0, &timing, &has_timing,
                               &invalid, &report, &has_report);
    }
    return length;
  }
  RtpRtcp *peer = nullptr;
  // Atomic because the test thread reads the counts while the network thread may still be sending.
  std::atomic<int> rtp{0};
  std::atomic<int> rtcp{0};
};

TEST(RtpRtcpThreadingTest, ForeignThreadsCallEverySlot) {
  talk_base::Thread network;
  ASSERT_TRUE(network.Start());
  {
    // The inner scope ends the manager before network.Stop(), since its thread must run for as
    // long as it lives.
    RtpRtcpMgrImpl manager(true, &network);
    RtpRtcp *a = manager.CreateRtpRtcp(0);
    RtpRtcp *b = manager.CreateRtpRtcp(1);
    CrossTransport to_b;
    CrossTransport to_a;
    // Both peers are set before the transports are registered, so no packet can meet a half-wired
    // pair.
    to_b.peer = b;
    to_a.peer = a;
    a->RegisterTransport(&to_b);
    b->RegisterTransport(&to_a);

    std::vector<std::thread> callers;
    callers.emplace_back([&] {
      EncodedAudioFrame frame;
      frame.frame_type = kAudioFrameSpeech;
      frame.payload.assign(160, 0xD5);
      frame.payload_length = 160;
      for (uint32_t i = 0; i < 3000; ++i) {
        frame.timestamp = 160 * i;
        manager.SendOutgoingData(frame, 0);
      }
    });
    callers.emplace_back([&] {
      for (uint16_t sequence = 0; sequence < 3000; ++sequence) {
        RtpPacketSpec spec;
        spec.payload_type = 0;
        spec.sequence_number = sequence;
        // The unsigned factor keeps the product in 32 bits: the last packet gets 2999 * 160 =
        // 479840, well past 16 bits.
        spec.timestamp = sequence * 160u;
        spec.payload.assign(160, 0xD5);
        const std::vector<uint8_t> packet = BuildRtpPacket(spec);
        DeliverPacket(b, packet.data(), packet.size(), sequence);
      }
    });
    callers.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        // Sending stops on one pass in seven (i = 6, 13, ...) and resumes on the next, so events
        // and frames meet both states; i & 2 below makes the mode run 0, 0, 2, 2.
        a->SetSendingStatus(i % 7 != 6);
        a->SendTelephoneEvent(static_cast<uint8_t>(i % 16), 40, 10);
        a->SetMode(static_cast<uint32_t>(i & 2));
        BwEstimatorStatisticReport report;
        VideoRetransmitStatistics retransmits;
        b->GetStatistics(report);
        b->GetStatistics(report, retransmits);
        VideoStreamState state;
        state.missing_count = 1;
        b->SendFeedback(&state, 120, static_cast<uint32_t>(i));
        b->SetSendingStatus(true);
      }
    });
    for (std::thread &caller : callers)
      caller.join();
    // How the threads interleave decides the totals, so the test asks only that something was
    // sent.
    EXPECT_GT(to_b.rtp.load(), 0);
    EXPECT_GT(to_a.rtcp.load() + to_b.rtcp.load(), 0);
    manager.DestroyRtpRtcp(1);
  }
  network.Stop();
}

} // namespace
} // namespace webrtc
