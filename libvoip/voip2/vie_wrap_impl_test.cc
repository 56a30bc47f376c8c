#include "libvoip/voip2/vie_wrap_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "libvoip/voip2/mock_vie_interfaces.h"

namespace voip {
namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

class ViEWrapImplTest : public testing::Test {
protected:
  ViEInterfaces Interfaces() { return {&base_, &capture_, &rtp_, &codec_}; }

  NiceMock<webrtc::MockViEBase> base_;
  NiceMock<webrtc::MockViECapture> capture_;
  NiceMock<webrtc::MockViERTP_RTCP> rtp_;
  NiceMock<webrtc::MockViECodec> codec_;
};

TEST_F(ViEWrapImplTest, AnswersFollowTheVideoEngine) {
  ViEWrapImpl wrap(Interfaces());
  EXPECT_CALL(base_, Init(nullptr)).WillOnce(Return(0)).WillOnce(Return(-1));
  EXPECT_TRUE(wrap.Init(nullptr));
  EXPECT_FALSE(wrap.Init(nullptr));

  EXPECT_CALL(base_, CreateChannel(_, _)).WillOnce(Return(7)).WillOnce(Return(-1));
  EXPECT_EQ(7, wrap.CreateVideoChannel(nullptr, nullptr));
  EXPECT_EQ(-1, wrap.CreateVideoChannel(nullptr, nullptr)) << "a refused channel has no id";

  EXPECT_CALL(base_, ConnectAudioChannel(7, 2)).WillOnce(Return(0));
  EXPECT_TRUE(wrap.ConnectAudioChannel(7, 2));
  EXPECT_CALL(base_, StartSend(7));
  wrap.SetVideoSend(7, true);
  EXPECT_CALL(codec_, SetSendCodec(_, 30u)).WillOnce(Return(-1));
  EXPECT_EQ(-1, wrap.SetSendCodec(webrtc::VideoCodec(), 30));
  EXPECT_CALL(capture_, SetRecordingCallback(nullptr)).WillOnce(Return(0));
  EXPECT_EQ(0, wrap.SetRecordingCallback(nullptr));
}

// The link answers true only for the engine's 0; the attach and the codec setter hand the answer
// on.
TEST_F(ViEWrapImplTest, ResultsOfEachOperation) {
  struct Case {
    const char *name;
    int engine_answer;
    int expected;
  };
  const Case cases[] = {{"accepted", 0, 1}, {"refused", -1, 0}, {"odd answer", 3, 0}};
  ViEWrapImpl wrap(Interfaces());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_CALL(base_, ConnectAudioChannel(2, 1)).WillOnce(Return(c.engine_answer));
    EXPECT_CALL(base_, SetVoiceEngine(nullptr)).WillOnce(Return(c.engine_answer));
    EXPECT_EQ(c.expected != 0, wrap.ConnectAudioChannel(2, 1));
    EXPECT_EQ(c.engine_answer, wrap.SetVoiceEngine(nullptr)) << "detach at shutdown";
    testing::Mock::VerifyAndClearExpectations(&base_);
  }
}

// The video channel's RTP module tells RTP from RTCP itself; only what no module can use stops.
TEST_F(ViEWrapImplTest, ReceivedPacketsReachTheChannelUnlessTooShort) {
  struct Case {
    const char *name;
    std::vector<unsigned char> bytes;
    bool delivered;
  };
  const Case cases[] = {
      {"RTP", {0x80, 0x78, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0x10}, true},
      {"RTCP sender report", {0x80, 200, 0, 6, 0, 0, 0, 1}, true},
      {"RTCP header only", {0x80, 201, 0, 0}, true},
      {"three bytes", {0x80, 0x78, 0}, false},
      {"empty", {}, false},
  };
  ViEWrapImpl wrap(Interfaces());
  uint64_t dropped = 0;
  for (const Case &c : cases) {
    const unsigned size = static_cast<unsigned>(c.bytes.size());
    const unsigned char *data = c.bytes.empty() ? nullptr : c.bytes.data();
    EXPECT_CALL(rtp_, ReceivedRTPPacket(2, data, size)).Times(c.delivered ? 1 : 0);
    wrap.ReceivedVideoPacket(2, data, size);
    if (!c.delivered)
      ++dropped;
    EXPECT_EQ(dropped, wrap.dropped_packets()) << c.name;
    testing::Mock::VerifyAndClearExpectations(&rtp_);
  }
}

TEST_F(ViEWrapImplTest, ChannelOperationsForward) {
  ViEWrapImpl wrap(Interfaces());
  testing::InSequence order;
  EXPECT_CALL(base_, StartSend(4));
  EXPECT_CALL(base_, StopSend(4));
  EXPECT_CALL(base_, SetReceiveOption(4, 0xdeadbeefu));
  EXPECT_CALL(base_, DisconnectAudioChannel(4));
  EXPECT_CALL(base_, DeleteChannel(4));
  wrap.SetVideoSend(4, true);
  wrap.SetVideoSend(4, false);
  wrap.SetVideoRemoteValue(4, 0xdeadbeefu);
  wrap.DisconnectAudioChannel(4);
  wrap.DeleteVideoChannel(4);
}

TEST_F(ViEWrapImplTest, FinalStatisticsComeFromTheEngineRecords) {
  ViEWrapImpl wrap(Interfaces());
  EXPECT_CALL(base_, GetReceiveStatistics(4, _, _))
      .WillOnce([](int, webrtc::JitterAndLostStatistics &jitter,
                   webrtc::VideoDecoderStatistics &decoder) {
        jitter.lost_packets = 17;
        jitter.mean_spread_ms = 23;
        decoder.frames_decoded = 880;
        return 0;
      });
  EXPECT_CALL(base_, GetReceiveStatistics(9, _, _)).WillOnce(Return(-1));
  // One read per stop: the record clears its rate samples when read.
  EXPECT_CALL(rtp_, GetRtpStatistics(4, _, _))
      .WillOnce([](int, webrtc::BwEstimatorStatisticReport &report,
                   webrtc::VideoRetransmitStatistics &retransmits) {
        report.send_rate.mean = 512;
        report.receive_rate.mean = 384;
        report.average_rtt_ms = 41;
        retransmits = {30, 28, 36000};
      });
  EXPECT_CALL(rtp_, GetRtpStatistics(9, _, _)).Times(1);

  VideoReceiveStats receive;
  wrap.GetVideoReceiveStats(4, receive);
  EXPECT_EQ(17u, receive.cumulative_lost);
  EXPECT_EQ(23u, receive.jitter);
  EXPECT_EQ(41, receive.rtt_ms);
  EXPECT_EQ(880, receive.decoder.frames_decoded);
  VideoBitrates bitrates;
  wrap.GetVideoBitrates(4, bitrates);
  EXPECT_EQ(512u, bitrates.sent_kbps);
  EXPECT_EQ(384u, bitrates.received_kbps);
  EXPECT_EQ(30u, bitrates.retransmits.requested);
  EXPECT_EQ(28u, bitrates.retransmits.answered);
  EXPECT_EQ(36000u, bitrates.retransmits.bytes);

  receive.cumulative_lost = 5;
  bitrates.sent_kbps = 5;
  wrap.GetVideoReceiveStats(9, receive);
  wrap.GetVideoBitrates(9, bitrates);
  EXPECT_EQ(0u, receive.cumulative_lost) << "unknown channel: zero record";
  EXPECT_EQ(0u, bitrates.sent_kbps) << "unknown channel: zero record";
}

TEST_F(ViEWrapImplTest, AReportKeptForAStoppedChannelDoesNotReachTheNextChannelOfItsId) {
  ViEWrapImpl wrap(Interfaces());
  EXPECT_CALL(base_, GetReceiveStatistics(3, _, _)).WillRepeatedly(Return(0));
  EXPECT_CALL(base_, CreateChannel(_, _)).WillOnce(Return(3));
  EXPECT_CALL(rtp_, GetRtpStatistics(3, _, _))
      .WillOnce([](int, webrtc::BwEstimatorStatisticReport &report,
                   webrtc::VideoRetransmitStatistics &) { report.average_rtt_ms = 90; })
      .WillOnce([](int, webrtc::BwEstimatorStatisticReport &report,
                   webrtc::VideoRetransmitStatistics &) { report.average_rtt_ms = 12; });
  VideoReceiveStats receive;
  wrap.GetVideoReceiveStats(3, receive); // no bit-rate read follows: the copy stays kept
  EXPECT_EQ(90, receive.rtt_ms);
  ASSERT_EQ(3, wrap.CreateVideoChannel(nullptr, nullptr));
  wrap.GetVideoReceiveStats(3, receive);
  EXPECT_EQ(12, receive.rtt_ms) << "the new channel reads its own record";
}

TEST_F(ViEWrapImplTest, DestructorReleasesEveryInterfaceInOrder) {
  testing::InSequence order;
  EXPECT_CALL(base_, Release());
  EXPECT_CALL(capture_, Release());
  EXPECT_CALL(rtp_, Release());
  EXPECT_CALL(codec_, Release());
  ViEWrapImpl wrap(Interfaces());
}

} // namespace
} // namespace voip
