// A call peer's media channel over the real holders: the voice holder on a voice engine built on
// the test media modules, the video holder on gmock video engine interfaces.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/voice_engine/voe_base.h"
#include "audio/voice_engine/voe_errors.h"
#include "audio/voice_engine/voice_engine.h"
#include "libvoip/transport_manager/media_channel.h"
#include "libvoip/voip2/config.h"
#include "libvoip/voip2/mock_vie_interfaces.h"
#include "libvoip/voip2/vie_wrap_impl.h"
#include "libvoip/voip2/voe_wrap_impl.h"
#include "testing/fake_media_modules.h"
#include "testing/recording_media_channel_observer.h"

namespace voip {
namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

// The id the mocked video engine hands out. The voice channel's id comes from the voice engine, so
// the tests ask the media channel for it.
constexpr int kVideoChannel = 4;

// MediaChannel is built with a sink for remote frames; these tests deliver none, so it ignores
// them.
class NoFrames : public RemoteFrameSink {
public:
  void OnRemoteFrame(const std::string &, const webrtc::VideoFrame &) override {}
};

// The voice side runs on an engine made for each test, and the video side ends at mocks. The
// fixture owns the engine through a raw pointer and has to delete it itself, after the holders
// have let go of its interfaces.
class MediaChannelOverHoldersTest : public testing::Test {
protected:
  void SetUp() override {
    config::Config::Instance().ResetForTesting();
    // modules_ is a member and so is constructed before SetUp runs, which puts the test modules in
    // place before the engine is created.
    engine_ = webrtc::VoiceEngine::Create(nullptr, nullptr);
    ASSERT_NE(nullptr, engine_);
    voice_ = VoEWrapImpl::Create(engine_);
    ASSERT_NE(nullptr, voice_);
    // No-device mode, so the tests need no sound hardware.
    ASSERT_TRUE(voice_->Init(true, nullptr));
    video_ = std::make_unique<ViEWrapImpl>(ViEInterfaces{&base_, &capture_, &rtp_, &codec_});
  }
  void TearDown() override {
    // The holder must go before the engine: it keeps interfaces of the engine until it is
    // destroyed. Delete reports false while one is still held, so a test that takes an interface
    // itself must release it too.
    voice_.reset();
    video_.reset();
    EXPECT_TRUE(webrtc::VoiceEngine::Delete(engine_, false)) << "every interface released";
    config::Config::Instance().ResetForTesting();
  }

  webrtc::test::RegisteredMediaModules modules_;
  webrtc::VoiceEngine *engine_ = nullptr;
  std::unique_ptr<VoEWrap> voice_;
  NiceMock<webrtc::MockViEBase> base_;
  NiceMock<webrtc::MockViECapture> capture_;
  NiceMock<webrtc::MockViERTP_RTCP> rtp_;
  NiceMock<webrtc::MockViECodec> codec_;
  std::unique_ptr<ViEWrapImpl> video_;
  RecordingMediaChannelObserver observer_;
  NoFrames frames_;
  // Given to voice channels that a test creates directly on the holder, without a MediaChannel.
  webrtc::test::FakeChannelObserver observer_sink_;
};

TEST_F(MediaChannelOverHoldersTest, ReceivedPacketsReachTheEngineEntries) {
  MediaChannel channel(voice_.get(), video_.get(), 1, false, "peer", &observer_, &frames_);
  // The media channel passes itself for both arguments. The returned id is the one the later video
  // calls must carry.
  EXPECT_CALL(base_, CreateChannel(&channel, &channel)).WillOnce(Return(kVideoChannel));
  EXPECT_CALL(base_, ConnectAudioChannel(kVideoChannel, _)).WillOnce(Return(0));
  ASSERT_TRUE(channel.Start());
  ASSERT_GE(channel.voice_channel(), 0);
  webrtc::test::FakeRtpRtcp *voice_rtp = modules_.rtp->modules.at(channel.voice_channel()).get();
  // The newest decoder belongs to the voice channel that Start has just created.
  webrtc::test::FakeDecodingModule *decoder = modules_.decoding.back();

  // A 12-byte header and three bytes of payload. Bytes 2 and 3 give sequence number 7, and bytes 4
  // to 7 give the timestamp 1 * 256 + 64 = 320. The decoder must see just the last three bytes.
  const unsigned char rtp[] = {0x80, 97, 0, 7, 0, 0, 1, 64, 0, 0, 0x5e, 0xed, 0xa1, 0xa2, 0xa3};
  const unsigned char rtcp[] = {0x81, 201, 0, 1, 0, 0, 0x5e, 0xed};
  const unsigned char short_packet[] = {0x80, 97, 0};
  channel.ReceivedAudioPacket(rtp, sizeof(rtp));
  channel.ReceivedAudioPacket(rtcp, sizeof(rtcp));
  channel.ReceivedAudioPacket(short_packet, sizeof(short_packet));
  EXPECT_EQ(1, voice_rtp->rtp_packets);
  EXPECT_EQ(1, voice_rtp->rtcp_packets);
  ASSERT_EQ(1u, decoder->packets.size());
  EXPECT_EQ((std::vector<uint8_t>{0xa1, 0xa2, 0xa3}), decoder->packets[0].payload);
  EXPECT_EQ(7, decoder->packets[0].header.sequence_number);
  EXPECT_EQ(320u, decoder->packets[0].header.timestamp);
  EXPECT_EQ(1u, static_cast<VoEWrapImpl *>(voice_.get())->dropped_packets());

  // The video holder does not split by packet type: the RTCP packet goes to the same entry as the
  // RTP one. Only the three-byte packet is dropped and counted.
  EXPECT_CALL(rtp_, ReceivedRTPPacket(kVideoChannel, rtp, sizeof(rtp)));
  EXPECT_CALL(rtp_, ReceivedRTPPacket(kVideoChannel, rtcp, sizeof(rtcp)));
  channel.ReceivedVideoPacket(rtp, sizeof(rtp));
  channel.ReceivedVideoPacket(rtcp, sizeof(rtcp));
  channel.ReceivedVideoPacket(short_packet, sizeof(short_packet));
  EXPECT_EQ(1u, video_->dropped_packets());

  // The voice channel's outgoing packets come back through the media channel.
  ASSERT_NE(nullptr, voice_rtp->transport);
  // Sends as the engine would, through the transport the channel was registered with. The
  // observer's text ends in the packet size, 15 and 8 bytes.
  voice_rtp->transport->SendPacket(channel.voice_channel(), rtp, sizeof(rtp));
  voice_rtp->transport->SendRTCPPacket(channel.voice_channel(), rtcp, sizeof(rtcp));
  EXPECT_EQ((std::vector<std::string>{"peer audio rtp 15", "peer audio rtcp 8"}), observer_.sent);

  // Kept before Stop so that the late packet below can still name the deleted channel.
  const int voice_channel = channel.voice_channel();
  EXPECT_CALL(base_, DisconnectAudioChannel(kVideoChannel));
  EXPECT_CALL(base_, StopSend(kVideoChannel));
  EXPECT_CALL(base_, DeleteChannel(kVideoChannel));
  channel.Stop();
  EXPECT_TRUE(modules_.rtp->modules.empty()) << "the voice channel is gone";
  // A packet still on its way for the deleted channel is refused by the engine.
  voice_->ReceivedVoicePacket(voice_channel, rtp, sizeof(rtp));
  webrtc::VoEBase *base = webrtc::VoEBase::GetInterface(engine_);
  EXPECT_EQ(VE_CHANNEL_NOT_VALID, base->LastError());
  // Gives back the reference taken by GetInterface; without it the Delete in TearDown would fail.
  base->Release();
}

// This platform has no loudspeaker route: both forms refuse; the int form needs a started device
// engine, so without one it reports the engine as not initialised.
TEST_F(MediaChannelOverHoldersTest, LoudspeakerFormsAreRefusedByTheVoiceEngine) {
  // A separate engine, because the fixture's own is already initialised and the first round needs
  // one that is not.
  webrtc::VoiceEngine *engine = webrtc::VoiceEngine::Create(nullptr, nullptr);
  ASSERT_NE(nullptr, engine);
  std::unique_ptr<VoEWrap> voice = VoEWrapImpl::Create(engine);
  ASSERT_NE(nullptr, voice);
  webrtc::VoEBase *base = webrtc::VoEBase::GetInterface(engine);
  struct Case {
    const char *name;
    bool int_form;
    int error;
  };
  const Case before_init[] = {{"bool form", false, VE_FUNC_NOT_SUPPORTED},
                              {"int form", true, VE_NOT_INITED}};
  // The same errors as before Init: no-device mode starts no device engine, so the int form still
  // finds none.
  const Case after_init[] = {{"bool form", false, VE_FUNC_NOT_SUPPORTED},
                             {"int form, no device", true, VE_NOT_INITED}};
  auto check = [&](const Case &c) {
    // The literals pick the overload: 1 calls the int form and true the bool form.
    const bool answer =
        c.int_form ? voice->SetLoudspeakerStatus(1) : voice->SetLoudspeakerStatus(true);
    EXPECT_FALSE(answer) << c.name;
    EXPECT_EQ(c.error, base->LastError()) << c.name;
  };
  for (const Case &c : before_init)
    check(c);
  ASSERT_TRUE(voice->Init(true, nullptr));
  for (const Case &c : after_init)
    check(c);
  // Both the test's own interface and the holder have to be gone before the engine can be deleted.
  base->Release();
  voice.reset();
  EXPECT_TRUE(webrtc::VoiceEngine::Delete(engine, false));
}

// An audio-only channel must not create a video channel, so its video id stays -1. The receive
// filters are read from the newest processing module, the one made for the far end.
TEST_F(MediaChannelOverHoldersTest, AudioOnlyChannelGetsTheReceiveOptions) {
  MediaChannel channel(voice_.get(), video_.get(), 2, true, "peer", &observer_, &frames_);
  EXPECT_CALL(base_, CreateChannel(_, _)).Times(0);
  ASSERT_TRUE(channel.Start());
  webrtc::test::FakeAudioProcessing *far_end = modules_.processing.back();
  EXPECT_TRUE(far_end->high_pass.enabled) << "far-end high-pass filter";
  EXPECT_TRUE(far_end->gain.enabled) << "receive gain control";
  EXPECT_EQ(webrtc::GainControl::kFixedDigital, far_end->gain.mode_value);
  EXPECT_EQ(-1, channel.video_channel());
  channel.Stop();
}

// Received packets come on "network" while "voip.w" makes and deletes the channels they are for.
TEST_F(MediaChannelOverHoldersTest, PacketsFromTheNetworkThreadWhileChannelsComeAndGo) {
  // 300 rounds of 4 make 1200 passes of the network loop, and each sends one short packet.
  constexpr int kRounds = 300;
  constexpr int kPacketsPerRound = 4;
  const unsigned char rtp[] = {0x80, 97, 0, 7, 0, 0, 1, 64, 0, 0, 0x5e, 0xed, 0xa1};
  const unsigned char rtcp[] = {0x81, 201, 0, 1, 0, 0, 0x5e, 0xed};
  const unsigned char short_packet[] = {0x80, 97};
  std::thread network([&] {
    for (int i = 0; i < kRounds * kPacketsPerRound; ++i) {
      const int channel = i % 3; // sometimes one that never exists
      voice_->ReceivedVoicePacket(channel, rtp, sizeof(rtp));
      voice_->ReceivedVoicePacket(channel, rtcp, sizeof(rtcp));
      voice_->ReceivedVoicePacket(channel, short_packet, sizeof(short_packet));
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    // Every other round asks for an audio-only channel, so the receive options are also switched
    // while packets arrive.
    const int first = voice_->CreateVoiceChannel(&observer_sink_, round % 2 == 0);
    const int second = voice_->CreateVoiceChannel(&observer_sink_, false);
    EXPECT_GE(first, 0);
    EXPECT_GE(second, 0);
    voice_->DeleteVoiceChannel(first);
    voice_->DeleteVoiceChannel(second);
  }
  // Joined before the counter is read, so the total is final, and before the buffers the thread
  // uses by reference go out of scope.
  network.join();
  // Exactly the 1200 two-byte packets count as dropped. Packets for a channel that is not there
  // are passed on to the engine and leave this counter alone, so the total does not depend on how
  // the threads interleave.
  EXPECT_EQ(static_cast<uint64_t>(kRounds * kPacketsPerRound),
            static_cast<VoEWrapImpl *>(voice_.get())->dropped_packets());
}

} // namespace
} // namespace voip
