// The audio manager and its modules on the test's own thread and the fake clock.
#include "rtp_rtcp/rtp_rtcp_mgr_impl.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "base/thread.h"
#include "rtp_rtcp/rtp_packet_builder.h"
#include "rtp_rtcp/rtp_rtcp_test_support.h"
#include "rtp_rtcp/rtp_utility.h"
#include "testing/fake_clock.h"

namespace webrtc {
namespace {

class RtpRtcpMgrImplTest : public ::testing::Test {
protected:
  RtpRtcpMgrImplTest() : manager_(true, &thread_) {}

  EncodedAudioFrame Frame(uint32_t timestamp) {
    EncodedAudioFrame frame;
    frame.frame_type = kAudioFrameSpeech;
    frame.payload_type = 0;
    frame.timestamp = timestamp;
    frame.payload.assign(160, 0xD5);
    frame.payload_length = 160;
    return frame;
  }
  int32_t Deliver(RtpRtcp *module, const std::vector<uint8_t> &packet) {
    return DeliverPacket(module, packet.data(), packet.size(), 0).result;
  }
  void Advance(int ms) {
    for (int step = 0; step < ms; step += 10) {
      clock_.AdvanceTimeMillis(10);
      thread_.ProcessMessages(0);
    }
  }

  talk_base::ScopedFakeClock clock_;
  talk_base::AutoThread thread_;
  RtpRtcpMgrImpl manager_;
  RecordingTransport transport_;
};

TEST_F(RtpRtcpMgrImplTest, NumbersEveryPacketOnceFromZeroAcrossTheWrap) {
  RtpRtcp *module = manager_.CreateRtpRtcp(0);
  module->RegisterTransport(&transport_);
  manager_.SendOutgoingData(Frame(0), 0); // nobody sends yet: ignored
  EXPECT_TRUE(transport_.rtp.empty());
  module->SetSendingStatus(true);
  for (int i = 0; i < 65538; ++i)
    manager_.SendOutgoingData(Frame(160u * i), 0);
  ASSERT_EQ(transport_.rtp.size(), 65538u);
  EXPECT_EQ(LoadBigEndian16(&transport_.rtp[0][2]), 0);
  EXPECT_EQ(LoadBigEndian16(&transport_.rtp[65535][2]), 65535);
  EXPECT_EQ(LoadBigEndian16(&transport_.rtp[65537][2]), 1);
  EXPECT_EQ(transport_.rtp[1][1], 0); // PCMU, no marker
}

// The engine's streams start where RFC 3550 5.1 asks, at random: each stream elsewhere (both
// starts equal by chance once in 2^48), then one number after the other, and every frame's
// timestamp moved by the stream's one offset.
TEST_F(RtpRtcpMgrImplTest, EngineStreamsStartAtRandom) {
  struct Stream {
    std::unique_ptr<RtpRtcpMgrImpl> manager;
    RecordingTransport transport;
  } streams[2];
  for (Stream &stream : streams) {
    stream.manager = std::make_unique<RtpRtcpMgrImpl>(true, &thread_, RtpStreamStart::Random());
    RtpRtcp *module = stream.manager->CreateRtpRtcp(0);
    module->RegisterTransport(&stream.transport);
    module->SetSendingStatus(true);
    for (uint32_t i = 0; i < 3; ++i)
      stream.manager->SendOutgoingData(Frame(160u * i), 0);
    ASSERT_EQ(stream.transport.rtp.size(), 3u);
    const std::vector<std::vector<uint8_t>> &rtp = stream.transport.rtp;
    for (uint32_t i = 1; i < 3; ++i) {
      EXPECT_EQ(LoadBigEndian16(&rtp[i][2]),
                static_cast<uint16_t>(LoadBigEndian16(&rtp[0][2]) + i));
      EXPECT_EQ(LoadBigEndian32(&rtp[i][4]), LoadBigEndian32(&rtp[0][4]) + 160u * i);
    }
  }
  const auto &first = streams[0].transport.rtp[0], &second = streams[1].transport.rtp[0];
  EXPECT_FALSE(LoadBigEndian16(&first[2]) == LoadBigEndian16(&second[2]) &&
               LoadBigEndian32(&first[4]) == LoadBigEndian32(&second[4]));
  for (Stream &stream : streams)
    stream.manager->DestroyRtpRtcp(0);
}

TEST_F(RtpRtcpMgrImplTest, OwnSsrcFromThePeerMeansByeAndANewSsrcOnce) {
  RtpRtcp *module = manager_.CreateRtpRtcp(0);
  module->RegisterTransport(&transport_);
  module->SetSendingStatus(true);
  manager_.SendOutgoingData(Frame(0), 0);
  const uint32_t own = LoadBigEndian32(&transport_.rtp[0][8]);
  RtpPacketSpec spec;
  spec.payload_type = 0;
  spec.ssrc = own;
  spec.payload.assign(160, 0xD5);
  ASSERT_EQ(Deliver(module, BuildRtpPacket(spec)), 0);
  ASSERT_EQ(transport_.rtcp.size(), 1u);
  const std::vector<uint8_t> &bye = transport_.rtcp[0];
  // A sender report (with a block on the packet just received), then BYE of the old SSRC.
  ASSERT_GE(bye.size(), 8u);
  EXPECT_EQ(bye[1], 200);
  EXPECT_EQ(bye[bye.size() - 7], 203);
  EXPECT_EQ(LoadBigEndian32(&bye[bye.size() - 4]), own);
  manager_.SendOutgoingData(Frame(160), 0);
  EXPECT_NE(LoadBigEndian32(&transport_.rtp[1][8]), own);
  // A second packet with our old SSRC changes nothing more.
  spec.sequence_number = 1;
  ASSERT_EQ(Deliver(module, BuildRtpPacket(spec)), 0);
  EXPECT_EQ(transport_.rtcp.size(), 1u);
}

TEST_F(RtpRtcpMgrImplTest, RefusesWhatIsNotAPacket) {
  RtpRtcp *module = manager_.CreateRtpRtcp(0);
  const std::vector<uint8_t> bad_rtcp = {0x7F, 200, 0, 6, 1, 2, 3, 4, 0, 0, 0, 0};
  EXPECT_EQ(Deliver(module, bad_rtcp), -1);
  EXPECT_EQ(Deliver(module, {0x80, 0, 0, 1, 0, 0, 0}), -1); // 7 bytes
  RtpPacketSpec unknown;
  unknown.payload_type = 55;
  unknown.payload = {1};
  EXPECT_EQ(Deliver(module, BuildRtpPacket(unknown)), -1);
}

TEST_F(RtpRtcpMgrImplTest, ReportTimerRunsWhileModulesExist) {
  RtpRtcp *module = manager_.CreateRtpRtcp(0);
  module->RegisterTransport(&transport_);
  module->SetSendingStatus(true);
  Advance(700);
  EXPECT_EQ(transport_.rtcp.size(), 1u); // the first report, 100 ms after sending started
  Advance(1200);
  EXPECT_EQ(transport_.rtcp.size(), 2u); // then every 1200 ms
  manager_.DestroyRtpRtcp(0);
  Advance(3000);
  EXPECT_EQ(transport_.rtcp.size(), 2u);
  // A new module restarts the ticks; a second creation under its id replaces it.
  manager_.CreateRtpRtcp(4);
  module = manager_.CreateRtpRtcp(4);
  module->RegisterTransport(&transport_);
  module->SetSendingStatus(true);
  Advance(200);
  EXPECT_EQ(transport_.rtcp.size(), 3u);
}

} // namespace
} // namespace webrtc
