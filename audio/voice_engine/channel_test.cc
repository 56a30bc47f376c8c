/*
 * Drives a channel through fake media modules, a fake or mocked RTP module and a recording
 * observer, then checks what reached each of them. The fixture holds one initialised channel with
 * id 3; tests that need another RTP module or a failing setup build their own. Several tables
 * depend on their order, because a case can start from the state the previous one left. The last
 * tests cover the manager's id pool and the locking of its lookups.
 */
#include "audio/voice_engine/channel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "audio/voice_engine/channel_manager.h"
#include "audio/voice_engine/output_mixer.h"
#include "audio/voice_engine/statistics.h"
#include "audio/voice_engine/voe_errors.h"
#include "base/thread.h"
#include "rtp_rtcp/rtp_rtcp_mgr_impl.h"
#include "testing/fake_media_modules.h"
#include "testing/fake_rtp_rtcp.h"

namespace webrtc {
namespace voe {
namespace {

// Keeps each callback as a pair of channel and decision, so a test can compare the whole sequence
// and notice repeats.
class VadRecorder : public VoERxVadCallback {
public:
  void OnRxVad(int channel, int active) override { decisions.push_back({channel, active}); }
  std::vector<std::pair<int, int>> decisions;
};

// Overwrites the first sample in place, so a test can see that the hook's edit ends up in the
// frame itself. The starting values match neither the channel id nor the type expected later, so a
// hook that is never called fails the checks.
class ScalingHook : public VoEMediaProcess {
public:
  void Process(int channel, int type, int16_t *samples, int, int, bool) override {
    last_channel = channel;
    last_type = type;
    samples[0] = 4321;
  }
  int last_channel = -2, last_type = -1;
};

// The channel is declared after the mixer, statistics, RTP fake and observer, so it is destroyed
// before them; its destructor still calls the mixer and the RTP module.
class ChannelTest : public testing::Test {
protected:
  void SetUp() override {
    output_mixer_.reset(OutputMixer::Create(modules_));
    channel_ =
        std::make_unique<Channel>(3, statistics_, output_mixer_.get(), &rtp_, &observer_, modules_);
    ASSERT_EQ(0, channel_->Init());
    // The module created last is the one that belongs to the channel built just above.
    decoder_ = modules_.decoding.back();
    far_end_ = modules_.processing.back();
  }
  void Deliver(int16_t value, int blocks = 1) {
    // One block is 160 samples at 16000 Hz, which is 10 ms. The constant value lets a test check
    // the gain on a single sample.
    std::vector<int16_t> samples(160 * blocks, value);
    decoder_->Deliver(samples.data(), static_cast<int>(samples.size()), 16000);
  }

  test::FakeMediaModules modules_;
  Statistics statistics_;
  std::unique_ptr<OutputMixer> output_mixer_;
  test::FakeRtpRtcp rtp_;
  test::FakeChannelObserver observer_;
  std::unique_ptr<Channel> channel_;
  test::FakeDecodingModule *decoder_ = nullptr;
  test::FakeAudioProcessing *far_end_ = nullptr;
  AudioFrame frame_;
};

TEST_F(ChannelTest, InitConfiguresTheFarEndAndJoinsTheMix) {
  EXPECT_EQ(channel_.get(), rtp_.transport);
  EXPECT_EQ(channel_.get(), rtp_.feedback);
  EXPECT_EQ(8000, far_end_->rate_hz);
  EXPECT_FALSE(far_end_->high_pass.enabled);
  EXPECT_EQ(NoiseSuppression::kModerate, far_end_->noise.level_value);
  EXPECT_EQ(GainControl::kAdaptiveDigital, far_end_->gain.mode_value);
  // Adding the channel again is refused, which shows that Init had already put it in the mix.
  EXPECT_EQ(-1, output_mixer_->SetMixabilityStatus(channel_.get(), true)) << "already mixable";
  EXPECT_EQ(0, statistics_.LastError());

  // Destroying the channel must clear both pointers, or the RTP module would go on calling it.
  channel_.reset();
  EXPECT_EQ(nullptr, rtp_.transport);
  EXPECT_EQ(nullptr, rtp_.feedback);
}

TEST_F(ChannelTest, FarEndModuleMissing) {
  // Set before the channel is built, because the constructor is what asks the factory for the
  // far-end module.
  modules_.fail_processing = true;
  Channel channel(4, statistics_, output_mixer_.get(), &rtp_, &observer_, modules_);
  EXPECT_EQ(-1, channel.Init());
  EXPECT_EQ(VE_NO_MEMORY, statistics_.LastError());
}

TEST_F(ChannelTest, PlayedFrameScaleMuteAndHook) {
  struct Case {
    float scale;
    bool muted;
    int16_t expected;
  };
  // 1.005 lies inside the band treated as unity, so 1000 stays 1000, while 1.02 lies outside it
  // and gives 1020. The last case leaves the channel muted for the hook checks below.
  const Case cases[] = {{1.0f, false, 1000}, {1.005f, false, 1000}, {1.02f, false, 1020},
                        {0.5f, false, 500},  {10.0f, false, 10000}, {1.0f, true, 0}};
  for (const Case &c : cases) {
    channel_->SetOutputVolumeScaling(c.scale);
    channel_->EnablePlayout(!c.muted);
    Deliver(1000);
    ASSERT_EQ(0, channel_->GetAudioFrame(32000, &frame_, 0));
    EXPECT_EQ(3, frame_.id_);
    EXPECT_EQ(c.expected, frame_.data_[100]) << "scale " << c.scale << " muted " << c.muted;
  }
  ScalingHook hook;
  // A type the channel does not handle returns 0 without storing the hook, which is why the next
  // registration still succeeds and only the third is refused.
  EXPECT_EQ(0, channel_->RegisterExternalMediaProcessing(kRecordingAllChannelsMixed, &hook));
  EXPECT_EQ(0, channel_->RegisterExternalMediaProcessing(kPlaybackPerChannel, &hook));
  EXPECT_EQ(-1, channel_->RegisterExternalMediaProcessing(kPlaybackPerChannel, &hook));
  EXPECT_EQ(VE_INVALID_OPERATION, statistics_.LastError());
  // Playout is still muted here, so finding 4321 in the frame also proves that the hook runs after
  // the mute.
  channel_->GetAudioFrame(32000, &frame_, 0);
  EXPECT_EQ(3, hook.last_channel);
  EXPECT_EQ(kPlaybackPerChannel, hook.last_type);
  EXPECT_EQ(4321, frame_.data_[0]);
  EXPECT_EQ(0, channel_->DeRegisterExternalMediaProcessing(kPlaybackPerChannel));
  // The refused registration left the same error code behind, so it is reset to show that the
  // second removal sets it anew.
  statistics_.SetLastError(0);
  EXPECT_EQ(0, channel_->DeRegisterExternalMediaProcessing(kPlaybackPerChannel));
  EXPECT_EQ(VE_INVALID_OPERATION, statistics_.LastError()) << "already removed";

  decoder_->fail = true;
  EXPECT_EQ(-1, channel_->GetAudioFrame(32000, &frame_, 0));
}

TEST_F(ChannelTest, ReceiveVadReportsTheFirstFrameThenChanges) {
  VadRecorder vad;
  ASSERT_EQ(0, channel_->RegisterRxVadObserver(&vad));
  EXPECT_EQ(-1, channel_->RegisterRxVadObserver(&vad));
  // The fake's activity value 0 means active, and 1 and 2 both count as not active. The six frames
  // thus decide 0, 0, 1, 1, 0, 1, and dropping the repeats leaves the four expected reports 0, 1,
  // 0, 1.
  for (int vad_activity : {1, 1, 0, 0, 2, 0}) {
    decoder_->vad_override = vad_activity;
    channel_->GetAudioFrame(32000, &frame_, 0);
  }
  const std::vector<std::pair<int, int>> expected = {{3, 0}, {3, 1}, {3, 0}, {3, 1}};
  EXPECT_EQ(expected, vad.decisions);
  EXPECT_EQ(0, channel_->DeRegisterRxVadObserver());
  EXPECT_EQ(0, channel_->DeRegisterRxVadObserver());
  EXPECT_EQ(VE_INVALID_OPERATION, statistics_.LastError());
}

TEST_F(ChannelTest, ReceiveGainControlAndNoiseSuppressionModes) {
  struct AgcCase {
    int mode;
    int result;
    int reported;
  };
  // Order matters: mode 0 keeps what is in force, so it reads back 4 only because it follows mode
  // 4. Mode 1 reads back as 3, since both select adaptive digital.
  const AgcCase agc_cases[] = {{2, -1, 0}, {5, -1, 0}, {-1, -1, 0}, {1, 0, 3},
                               {4, 0, 4},  {0, 0, 4},  {3, 0, 3}};
  for (const AgcCase &c : agc_cases) {
    statistics_.SetLastError(0);
    EXPECT_EQ(c.result, channel_->SetRxAgcStatus(true, c.mode)) << "agc mode " << c.mode;
    if (c.result != 0) {
      EXPECT_EQ(VE_INVALID_ARGUMENT, statistics_.LastError()) << "agc mode " << c.mode;
      continue;
    }
    bool enabled = false;
    int mode = -1;
    ASSERT_EQ(0, channel_->GetRxAgcStatus(&enabled, &mode));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(c.reported, mode) << "agc mode " << c.mode;
  }

  struct NsCase {
    int mode;
    int result;
    int reported;
  };
  // Mode 0 follows mode 3 and so reports 3. Modes 1 and 2 come back as 4 and 5, the numbers that
  // GetRxNsStatus gives for the levels they share.
  const NsCase ns_cases[] = {{7, -1, 0}, {3, 0, 3}, {0, 0, 3}, {1, 0, 4},
                             {2, 0, 5},  {4, 0, 4}, {5, 0, 5}, {6, 0, 6}};
  for (const NsCase &c : ns_cases) {
    EXPECT_EQ(c.result, channel_->SetRxNsStatus(true, c.mode)) << "ns mode " << c.mode;
    if (c.result != 0)
      continue;
    bool enabled = false;
    int mode = -1;
    ASSERT_EQ(0, channel_->GetRxNsStatus(&enabled, &mode));
    EXPECT_EQ(c.reported, mode) << "ns mode " << c.mode;
  }

  EXPECT_EQ(0, channel_->SetRxAgcConfig({10, 20, false}));
  AgcConfig config;
  channel_->GetRxAgcConfig(&config);
  EXPECT_EQ(10, config.target_level_dbov);
  EXPECT_EQ(20, config.digital_compression_gain_db);
  EXPECT_FALSE(config.limiter_enable);
  // A target of 32 is refused by the module, and the channel must pass that on as -1 with an
  // error.
  EXPECT_EQ(-1, channel_->SetRxAgcConfig({32, 20, false}));
  EXPECT_EQ(VE_APM_ERROR, statistics_.LastError());
  EXPECT_EQ(0, channel_->SetRxHighPassFilter(true));
  EXPECT_TRUE(far_end_->high_pass.enabled);
  EXPECT_TRUE(far_end_->high_pass.alternative_8k);
}

TEST_F(ChannelTest, SendingRtcpAndForwarding) {
  channel_->StartSend();
  // The repeated calls must not reach the modules: two starts count as one change and two stops as
  // one more, which makes 2.
  channel_->StartSend();
  EXPECT_TRUE(channel_->Sending());
  EXPECT_EQ(1, rtp_.sending_changes) << "told once";
  EXPECT_EQ(1, decoder_->sending_changes);
  channel_->StopSend();
  channel_->StopSend();
  EXPECT_EQ(2, rtp_.sending_changes);

  rtp_.give_timing = true;
  rtp_.next_timing.sender_fraction = 42;
  rtp_.give_report = true;
  const uint8_t packet[8] = {};
  channel_->ReceivedRTCPPacket(packet, sizeof(packet), 100);
  RtcpTimingBlock timing;
  int value = -1;
  // The option and the reported value are separate numbers. Setting 5 leaves the reported value at
  // 0, as no frame has been pulled yet, and the 5 reaches the decoder only with the pull further
  // down.
  channel_->SetPlayoutOption(5);
  channel_->GetChannelSyncInfo(&timing, &value);
  EXPECT_EQ(42u, timing.sender_fraction);
  EXPECT_EQ(0, value);
  EXPECT_EQ(1, decoder_->reports);
  // Now the module delivers no timing and only marks the old one invalid, so the stored 42 has to
  // go back to the default 0.
  rtp_.give_timing = false;
  rtp_.invalidate_timing = true;
  channel_->ReceivedRTCPPacket(packet, sizeof(packet), 200);
  channel_->GetChannelSyncInfo(&timing, &value);
  EXPECT_EQ(0u, timing.sender_fraction) << "invalidated timing is cleared";

  Deliver(1);
  channel_->GetAudioFrame(32000, &frame_, 0);
  EXPECT_EQ(5, decoder_->last_option_a);

  // Called through the pointers that Init registered, the way the RTP module would do it. The
  // differing sizes, 8 and 4, show that RTP and RTCP are not mixed up on the way to the observer.
  rtp_.transport->SendPacket(3, packet, 8);
  rtp_.transport->SendRTCPPacket(3, packet, 4);
  rtp_.feedback->OnAudioFeedback(9, 0, nullptr, 0);
  EXPECT_EQ(8, observer_.rtp_bytes);
  EXPECT_EQ(4, observer_.rtcp_bytes);
  EXPECT_EQ(std::vector<int32_t>{9}, observer_.feedback);
}

// A peer's RTCP APP packets, through the channel's RTCP entry and the real RTP module, reach the
// channel's owner with subtype, name (first byte lowest) and data: the gateway's "BYE " among them.
TEST(ChannelWithRtpModuleTest, PeerAppPacketsReachTheOwner) {
  talk_base::AutoThread thread;
  RtpRtcpMgrImpl manager(true, &thread);
  test::FakeMediaModules modules;
  Statistics statistics;
  std::unique_ptr<OutputMixer> output_mixer(OutputMixer::Create(modules));
  test::FakeChannelObserver observer;
  RtpRtcp *rtp = manager.CreateRtpRtcp(3);
  ASSERT_NE(rtp, nullptr);
  {
    Channel channel(3, statistics, output_mixer.get(), rtp, &observer, modules);
    ASSERT_EQ(0, channel.Init());
    // A compound of two packets. The length field counts 32-bit words less one, so the first takes
    // (1 + 1) * 4 = 8 bytes and the second (3 + 1) * 4 = 16: header, sender, name and four bytes
    // of data.
    const uint8_t compound[] = {
        0x80, 201, 0, 1, 0, 0, 0x12, 0x34,                                         // RR
        0x80, 204, 0, 3, 0, 0, 0x12, 0x34, 'B', 'Y', 'E', ' ', 'B', 'U', 'S', 'Y', // APP 0
    };
    EXPECT_EQ(0, channel.ReceivedRTCPPacket(compound, sizeof(compound), 100));
    // The low five bits of the first byte hold the subtype, so 0x85 gives 5. A length of 2 means
    // 12 bytes, which end with the name, hence the empty text expected below.
    const uint8_t probe[] = {0x85, 204, 0, 2, 0, 0, 0x12, 0x34, 'K', 'L', 'A', 'T'}; // APP 5
    EXPECT_EQ(0, channel.ReceivedRTCPPacket(probe, sizeof(probe), 200));
    // Transport feedback (name 3) is the module's own.
    const uint8_t feedback[] = {0x83, 204, 0, 3, 0, 0, 0x12, 0x34, 0, 0, 0, 3, 1, 2, 3, 4};
    EXPECT_EQ(0, channel.ReceivedRTCPPacket(feedback, sizeof(feedback), 300));
  }
  // Two entries for three calls: the packet with subtype 3 must not show up here.
  EXPECT_EQ(observer.feedback, std::vector<int32_t>({0, 5}));
  // With the first byte lowest, 'B' 0x42, 'Y' 0x59, 'E' 0x45 and ' ' 0x20 make 0x20455942.
  EXPECT_EQ(observer.names, std::vector<int>({0x20455942, 0x54414C4B}));
  EXPECT_EQ(observer.texts, std::vector<std::string>({"BUSY", ""}));
}

// Used where a test must dictate what the module returns or prove that a call never happens.
// Without an expectation, gmock returns 0 from the integer methods, which the channel takes as
// success.
class MockRtpRtcp : public RtpRtcp {
public:
  MOCK_METHOD(int32_t, RegisterAudioChannelFeedback, (RtpAudioChannelFeedback *), (override));
  MOCK_METHOD(int32_t, RegisterTransport, (Transport *), (override));
  MOCK_METHOD(int32_t, IncomingPacket,
              (const uint8_t *, uint16_t, uint32_t, bool *, WebRtcRTPHeader *, const uint8_t **,
               uint32_t *, NTPTimers *, bool *),
              (override));
  MOCK_METHOD(int32_t, IncomingRtcpPacket,
              (const uint8_t *, int, uint32_t, RtcpTimingBlock *, bool *, bool *,
               RtcpReceiveReport *, bool *),
              (override));
  MOCK_METHOD(int32_t, SendFeedback, (const VideoStreamState *, uint8_t, uint32_t), (override));
  MOCK_METHOD(void, GetStatistics, (BwEstimatorStatisticReport &), (override));
  MOCK_METHOD(void, GetStatistics, (BwEstimatorStatisticReport &, VideoRetransmitStatistics &),
              (override));
  MOCK_METHOD(int32_t, SendTelephoneEvent, (uint8_t, uint16_t, uint8_t), (override));
  MOCK_METHOD(int32_t, SetSendingStatus, (bool), (override));
  MOCK_METHOD(int32_t, SetMode, (uint32_t), (override));
};

// What the RTP module makes of one received packet: its answer and where the payload lies.
struct ParsedPacket {
  const char *name;
  int32_t result;
  // Counted from the start of the packet. It may be negative or, together with the length, reach
  // past the end, to exercise the channel's bounds check.
  int payload_offset;
  int payload_length;
  int expected_result;
  bool reaches_decoder;
};

TEST(ChannelReceiveTest, RtpPayloadReachesTheDecoderWithHeaderAndArrival) {
  const uint8_t packet[20] = {0x80, 0x61, 0x12, 0x34, 0, 0, 0x01, 0x00, 0xde, 0xad,
                              0xbe, 0xef, 1,    2,    3, 4, 5,    6,    7,    8};
  // The packet has 20 bytes. Offset 12 with 8 bytes ends exactly at the end and is accepted, 9
  // bytes run one past it, and offset -1 begins one before it. The empty payload returns 0 like a
  // good packet, so only the decoder's count tells them apart.
  const ParsedPacket cases[] = {
      {"payload after the header", 0, 12, 8, 0, true},
      {"module refuses the packet", -1, 12, 8, -1, false},
      {"nothing to decode (an event packet)", 0, 12, 0, 0, false},
      {"payload running past the packet", 0, 12, 9, -1, false},
      {"payload before the packet", 0, -1, 4, -1, false},
  };
  for (const ParsedPacket &c : cases) {
    test::FakeMediaModules modules;
    Statistics statistics;
    std::unique_ptr<OutputMixer> output_mixer(OutputMixer::Create(modules));
    // A nice mock lets the registrations made by Init and the destructor pass without warnings.
    testing::NiceMock<MockRtpRtcp> rtp;
    test::FakeChannelObserver observer;
    Channel channel(2, statistics, output_mixer.get(), &rtp, &observer, modules);
    ASSERT_EQ(0, channel.Init());
    test::FakeDecodingModule *decoder = modules.decoding.back();

    WebRtcRTPHeader parsed;
    parsed.payload_type = 97;
    parsed.sequence_number = 0x1234;
    parsed.ssrc = 0xdeadbeef;
    EXPECT_CALL(rtp, IncomingPacket(packet, sizeof(packet), 5000u, testing::_, testing::_,
                                    testing::_, testing::_, testing::_, testing::_))
        .WillOnce([&](const uint8_t *data, uint16_t, uint32_t, bool *, WebRtcRTPHeader *header,
                      const uint8_t **payload, uint32_t *payload_length, NTPTimers *, bool *) {
          *header = parsed;
          // Only compared, never read, when it lies outside the packet.
          *payload = reinterpret_cast<const uint8_t *>(reinterpret_cast<uintptr_t>(data) +
                                                       static_cast<uintptr_t>(c.payload_offset));
          *payload_length = static_cast<uint32_t>(c.payload_length);
          return c.result;
        });
    EXPECT_EQ(c.expected_result, channel.ReceivedRTPPacket(packet, sizeof(packet), 5000)) << c.name;
    ASSERT_EQ(c.reaches_decoder ? 1u : 0u, decoder->packets.size()) << c.name;
    if (!c.reaches_decoder)
      continue;
    // The eight bytes after the 12-byte header must arrive unchanged, along with the header the
    // module filled in and the arrival time given to the channel.
    const test::FakeDecodingModule::Packet &got = decoder->packets[0];
    EXPECT_EQ(std::vector<uint8_t>(packet + 12, packet + 20), got.payload) << c.name;
    EXPECT_EQ(97, got.header.payload_type) << c.name;
    EXPECT_EQ(0x1234, got.header.sequence_number) << c.name;
    EXPECT_EQ(0xdeadbeefu, got.header.ssrc) << c.name;
    EXPECT_EQ(5000u, got.arrival_ms) << c.name;
  }
}

TEST(ChannelReceiveTest, LengthsTheModuleCannotTakeNeverReachIt) {
  test::FakeMediaModules modules;
  Statistics statistics;
  std::unique_ptr<OutputMixer> output_mixer(OutputMixer::Create(modules));
  // A strict mock fails the test on any call without an expectation. Registration and sending
  // status are allowed, so an IncomingPacket call would be caught.
  testing::StrictMock<MockRtpRtcp> rtp;
  EXPECT_CALL(rtp, RegisterAudioChannelFeedback(testing::_)).Times(testing::AnyNumber());
  EXPECT_CALL(rtp, RegisterTransport(testing::_)).Times(testing::AnyNumber());
  EXPECT_CALL(rtp, SetSendingStatus(testing::_)).Times(testing::AnyNumber());
  test::FakeChannelObserver observer;
  Channel channel(2, statistics, output_mixer.get(), &rtp, &observer, modules);
  ASSERT_EQ(0, channel.Init());
  const uint8_t packet[12] = {0x80};
  // Both lengths have to be refused before the packet is read, since the array holds only 12
  // bytes.
  EXPECT_EQ(-1, channel.ReceivedRTPPacket(packet, -1, 0));
  EXPECT_EQ(-1, channel.ReceivedRTPPacket(packet, 65536, 0)) << "beyond the module's 16 bits";
}

TEST(ChannelManagerTest, IdPool) {
  ChannelManager manager;
  for (int expected = 0; expected < 32; ++expected)
    ASSERT_EQ(expected, manager.AllocateChannelId());
  EXPECT_EQ(-1, manager.AllocateChannelId());
  // -1 and 32 lie just outside the valid ids on either side.
  manager.ReleaseChannelId(-1);
  manager.ReleaseChannelId(32);
  EXPECT_EQ(-1, manager.AllocateChannelId()) << "out-of-range releases change nothing";
  // With the pool exhausted, the only id that can come back is the one just released.
  manager.ReleaseChannelId(5);
  EXPECT_EQ(5, manager.AllocateChannelId());
}

TEST(ChannelManagerTest, CreateLookUpAndDestroy) {
  test::FakeMediaModules modules;
  Statistics statistics;
  std::unique_ptr<OutputMixer> output_mixer(OutputMixer::Create(modules));
  test::FakeRtpRtcp rtp[3];
  test::FakeChannelObserver observer;
  auto manager = std::make_unique<ChannelManager>();
  {
    // The failed lookup stays in scope until the block ends, so its destructor is covered too: it
    // must not release the lock a second time.
    ScopedChannel missing(*manager, 0);
    EXPECT_EQ(nullptr, missing.get());
  }
  ASSERT_EQ(0, manager->CreateChannel(0, statistics, output_mixer.get(), nullptr, &rtp[0],
                                      &observer, modules))
      << "a missed lookup leaves the lock free";
  ASSERT_EQ(1, manager->CreateChannel(1, statistics, output_mixer.get(), nullptr, &rtp[1],
                                      &observer, modules));
  // The third channel fails in Init and must not be kept, so the count below stays at 2.
  modules.fail_processing = true;
  EXPECT_EQ(-1, manager->CreateChannel(2, statistics, output_mixer.get(), nullptr, &rtp[2],
                                       &observer, modules));
  EXPECT_EQ(2, manager->NumOfChannels());
  {
    // The block ends the shared hold; DestroyChannel further down needs the exclusive one and
    // would otherwise wait for this same thread.
    ScopedChannel found(*manager, 1);
    ASSERT_NE(nullptr, found.get());
    found.get()->StartSend();
  }
  EXPECT_EQ(1, manager->NumOfSendingChannels());
  // No channel has id 7, so this changes nothing and only the next call lowers the count.
  manager->DestroyChannel(7);
  manager->DestroyChannel(0);
  EXPECT_EQ(1, manager->NumOfChannels());
  manager.reset(); // deletes the channel still present
  EXPECT_EQ(nullptr, rtp[1].transport);
}

} // namespace
} // namespace voe
} // namespace webrtc
