// A video channel over stand-in parts: the render base, the extra delay after loss, the lip-sync
// arithmetic, and packets and pictures passing through.
#include "video/engine/vie_channel.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "base/thread.h"
#include "rtp_rtcp/rtp_rtcp_mgr.h"
#include "testing/fake_clock.h"
#include "video/engine/test_channel_parts.h"
#include "video/engine/test_picture_transits.h"

namespace webrtc {
namespace {

TEST(RenderOffsetTest, Examples) {
  struct Case {
    const char *name;
    int32_t spread;
    std::optional<int32_t> minimum; // none before a window closed
    int32_t extra, relative, playout;
    int32_t base, video_delay;
    bool has_offset;
    int64_t offset;
  };
  const Case cases[] = {
      {"no voice link, long spread compressed", 600, 1000, 0, 0, 0, 560, 560, true, 1560},
      {"short spread", 100, 50, 0, 0, 0, 120, 120, true, 170},
      {"an extra delay above the spread replaces it", 100, 50, 200, 0, 0, 220, 220, true, 270},
      {"a spread above the extra delay covers it", 300, 50, 200, 0, 0, 320, 320, true, 370},
      {"no window leaves the offset alone", 100, std::nullopt, 0, 0, 0, 120, 120, false, 0},
      // Sender and receiver on one clock: the path's own transit may well be 0 ms.
      {"a window of transit 0", 100, 0, 0, 0, 0, 120, 120, true, 120},
      {"audio later than video: voice waits less", 100, 10, 0, 300, 80, 120, 370, true, 10 + 120},
      {"long voice playout wins", 100, 10, 0, 0, 400, 120, 120, true, 10 + 400},
      // What video waits for audio is not asked of audio again.
      {"video waiting for audio asks no more of it", 40, 10, 0, 0, 300, 60, 60, true, 10 + 300},
      {"audio ahead: video waits more", 100, 10, 0, -300, 100, 120, 120, true, 10 + 370},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const RenderOffset offset =
        ComputeRenderOffset(c.spread, c.minimum, c.extra, c.relative, c.playout);
    EXPECT_EQ(c.base, offset.base_ms);
    EXPECT_EQ(c.video_delay, offset.video_delay_ms);
    EXPECT_EQ(c.has_offset, offset.has_offset);
    if (c.has_offset) {
      EXPECT_EQ(c.offset, offset.offset_ms);
    }
  }
}

TEST(ExtraDelayTest, RisesOnEachCounterChangeAndStepsDownEverySecond) {
  struct Step {
    int32_t counters;
    uint32_t now_ms;
    int32_t expected;
  };
  const Step steps[] = {{0, 1000, 0},    {0, 9000, 0},    {3, 10000, 200}, {3, 11000, 200},
                        {3, 11001, 150}, {3, 12002, 100}, {3, 13003, 50},  {3, 14004, 0},
                        {3, 20000, 0},   {4, 21000, 200}, {4, 21900, 200}, {5, 22000, 200},
                        {5, 23000, 200}, {5, 23001, 150}};
  ExtraDelay delay;
  for (const Step &step : steps)
    EXPECT_EQ(step.expected, delay.Update(step.counters, step.now_ms)) << "at " << step.now_ms;
}

NTPTimers Timing(uint32_t sent_s, uint32_t sent_fraction, uint32_t arrived_s,
                 uint32_t arrived_fraction) {
  NTPTimers timing;
  timing.sender_seconds = sent_s;
  timing.sender_fraction = sent_fraction;
  timing.arrival_seconds = arrived_s;
  timing.arrival_fraction = arrived_fraction;
  return timing;
}

TEST(RelativeDelayTest, AudioMinusVideoTransitWithinOneSecond) {
  constexpr uint32_t kQuarter = 0x40000000u;
  constexpr uint32_t kEighth = 0x20000000u;
  struct Case {
    const char *name;
    NTPTimers audio, video;
    bool valid;
    int32_t delay;
  };
  const Case cases[] = {
      {"same transit", Timing(100, 1, 101, 1), Timing(100, 1, 101, 1), true, 0},
      {"audio 250 ms slower", Timing(100, 1, 101, kQuarter + 1), Timing(100, 1, 101, 1), true,
       -250},
      {"video 250 ms slower", Timing(100, 1, 101, 1), Timing(100, 1, 101, kQuarter + 1), true, 250},
      {"a second apart", Timing(200, 1, 201, 1), Timing(199, 1, 201, 1), true, 1000},
      // Sent at 100.875 s and 101.125 s, each 125 ms on the way: the fractions lie 0.75 s apart.
      {"reports on both sides of a second", Timing(100, 7 * kEighth, 101, 0),
       Timing(101, kEighth, 101, 2 * kEighth), true, 0},
      {"arrivals on both sides of a second", Timing(101, kEighth, 100, 7 * kEighth),
       Timing(101, 3 * kEighth, 101, kEighth), true, 0},
      {"video 250 ms slower across a second", Timing(100, 7 * kEighth, 101, 0),
       Timing(101, kEighth, 101, 4 * kEighth), true, 250},
      {"beyond a second", Timing(202, 1, 201, 1), Timing(199, 1, 201, 1), false, 0},
      {"no audio report", Timing(100, 0, 101, 0), Timing(100, 1, 101, 1), false, 0},
      {"no video report", Timing(100, 1, 101, 1), Timing(0, 0, 0, 0), false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int32_t delay = 77;
    EXPECT_EQ(c.valid, RelativeDelayMs(c.audio, c.video, &delay));
    EXPECT_EQ(c.valid ? c.delay : 77, delay);
  }
}

class RecordingSink : public VideoChannelObserver, public ViEFrameCallback {
public:
  void SendVideoRtp(const unsigned char *, int size) override { rtp.push_back(size); }
  void SendVideoRtcp(const unsigned char *, int size) override { rtcp.push_back(size); }
  void DeliverFrame(const VideoFrame &frame) override { rendered.push_back(frame.timestamp); }

  std::vector<int> rtp;
  std::vector<int> rtcp;
  std::vector<uint32_t> rendered;
};

class ViEChannelTest : public ::testing::Test {
protected:
  ViEChannelTest() : channel_(4, &module_, &sink_, &sink_, parts_.Parts()) {}

  void SetUp() override {
    ASSERT_EQ(0, channel_.Init());
    ASSERT_EQ(1u, parts_.decoders.size());
  }
  TestStreamDecoder &Decoder() { return *parts_.decoders[0]; }
  TestRenderStream &Render() { return *parts_.render_streams[0]; }
  // A decoded picture whose arrival transit (arrival − timestamp / 90) is `transit_ms`.
  void Decode(uint32_t timestamp, int32_t transit_ms, bool resent = false) {
    VideoFrame frame;
    frame.timestamp = timestamp;
    frame.time_ms = timestamp / 90 + transit_ms;
    frame.arrived_resent = resent ? 1 : 0;
    Decoder().Decode(&frame);
  }

  talk_base::ScopedFakeClock clock_;
  TestChannelParts parts_;
  TestRtpRtcp module_;
  RecordingSink sink_;
  ViEChannel channel_;
};

TEST_F(ViEChannelTest, PacketsReachTheDecoderAndTheModuleSendsThroughTheSink) {
  EXPECT_EQ(&channel_, module_.transport);
  std::vector<uint8_t> packet(40, 0);
  packet[0] = 0x80;
  packet[3] = 7;
  EXPECT_EQ(0, channel_.ReceivedPacket(packet.data(), 40, 1000));
  Decoder().request_key_frame = true;
  packet[1] = 120;
  packet[3] = 8;
  EXPECT_EQ(0, channel_.ReceivedPacket(packet.data(), 40, 1010));
  module_.header_length = 0; // RTCP: nothing to decode
  EXPECT_EQ(0, channel_.ReceivedPacket(packet.data(), 40, 1020));
  EXPECT_EQ(-1, channel_.ReceivedPacket(packet.data(), 0, 1030));
  ASSERT_EQ(2u, Decoder().payloads.size());
  EXPECT_EQ(7, Decoder().payloads[0].sequence_number);
  EXPECT_EQ(28u, Decoder().payloads[0].bytes.size());
  ASSERT_EQ(2u, module_.feedback.size()) << "each decoded payload answers the module";
  EXPECT_FALSE(module_.feedback[0].key_frame_request);
  EXPECT_TRUE(module_.feedback[1].key_frame_request);
  EXPECT_EQ(120, module_.feedback[1].payload_type);

  EXPECT_EQ(20, module_.transport->SendPacket(4, packet.data(), 20));
  EXPECT_EQ(8, module_.transport->SendRTCPPacket(4, packet.data(), 8));
  EXPECT_EQ(std::vector<int>{20}, sink_.rtp);
  EXPECT_EQ(std::vector<int>{8}, sink_.rtcp);
}

TEST_F(ViEChannelTest, DecodedPicturesReachTheRendererAtTheRenderBase) {
  EXPECT_EQ(0, Render().Pull()) << "no window yet: render on arrival";
  for (uint32_t i = 0; i < 64; ++i)
    Decode(3000 * (i + 1), 40 + static_cast<int32_t>(i % 4) * 10);
  // Window: transit minimum 40, largest spread 30; base 30 + 20.
  EXPECT_EQ(40 + 50, Render().Pull());
  ASSERT_EQ(64u, sink_.rendered.size());
  EXPECT_EQ(3000u, sink_.rendered.front());
  EXPECT_EQ(3000u * 64, sink_.rendered.back());
}

TEST_F(ViEChannelTest, ReceiveStatisticsCountThePicturesTheRenderSideDropped) {
  Render().frames_dropped = 7;
  JitterAndLostStatistics jitter;
  VideoDecoderStatistics decoder;
  channel_.GetReceiveStatistics(jitter, decoder);
  EXPECT_EQ(decoder.frames_dropped, 7);
}

TEST_F(ViEChannelTest, AWindowOfTransitZeroGivesARenderBase) {
  // Both ends on one clock: transit 0-30 ms, so the smallest is 0.
  for (uint32_t i = 0; i < 64; ++i)
    Decode(3000 * (i + 1), static_cast<int32_t>(i % 4) * 10);
  EXPECT_EQ(0 + 30 + 20, Render().Pull()) << "not shown on arrival as without a window";
}

TEST_F(ViEChannelTest, PicturesDatedByAResendAreLeftOutOfTheSpread) {
  // Transits 40-70 ms on the path; every eighth picture came by re-send, a round trip and a
  // wait later. Counted, they would put the base at 360 + 20.
  for (uint32_t i = 0; i < 64; ++i) {
    const bool resent = i % 8 == 5;
    Decode(3000 * (i + 1), resent ? 400 : 40 + static_cast<int32_t>(i % 4) * 10, resent);
  }
  EXPECT_EQ(40 + 30 + 20, Render().Pull());
  EXPECT_EQ(64u, sink_.rendered.size()) << "re-sent pictures are still shown";
}

TEST_F(ViEChannelTest, LipSyncTellsTheVoiceChannelHowLongVideoWaits) {
  TestVoEVideoSync sync;
  sync.playout_delay_ms = 60;
  channel_.SetVoiceChannel(2, &sync);
  for (uint32_t i = 0; i < 64; ++i)
    Decode(3000 * (i + 1), 100);
  channel_.SetBufferDelay(25);
  // Spread 0: base 20; no sender reports, so no transit difference. The pictures wait 60 ms
  // for audio; the store's slack is not asked of audio on top.
  EXPECT_EQ(100 + 60, Render().Pull());
  EXPECT_EQ(2, sync.last_channel);
  EXPECT_EQ(20, sync.last_delay_ms);

  channel_.ReplaceVoiceSync(nullptr);
  sync.last_delay_ms = -1;
  Render().Pull();
  EXPECT_EQ(-1, sync.last_delay_ms) << "unlinked when the voice engine went";
}

TEST_F(ViEChannelTest, WaitingForAudioAsksNothingMoreOfIt) {
  // Round after round the voice channel plays a little beyond what video asks (its play-out
  // band), the pictures wait for it, and the store reports that wait as its slack. What video
  // asks stays its own need, instead of climbing by that excess each round.
  TestVoEVideoSync sync;
  channel_.SetVoiceChannel(2, &sync);
  for (uint32_t i = 0; i < 64; ++i)
    Decode(3000 * (i + 1), 100 + static_cast<int32_t>(i % 4) * 10); // minimum 100, spread 30
  constexpr int kAudioFloorMs = 100, kAudioExcessMs = 40;
  sync.playout_delay_ms = kAudioFloorMs;
  for (int round = 0; round < 20; ++round) {
    const int offset = Render().Pull();
    channel_.SetBufferDelay(offset - 100 - 30);
    sync.playout_delay_ms = std::max(kAudioFloorMs, sync.last_delay_ms) + kAudioExcessMs;
    EXPECT_EQ(30 + 20, sync.last_delay_ms) << "round " << round;
  }
  EXPECT_EQ(100 + kAudioFloorMs + kAudioExcessMs, Render().Pull()) << "the pictures wait for audio";
}

TEST_F(ViEChannelTest, UnderSteadyJitterTheDelayAskedOfAudioHoldsSteady) {
  // Two legs of 0-100 ms each, one picture in a hundred 150 ms later still: the largest spread
  // of each 64-picture window swung what video asked of audio by 150 ms within seconds.
  TestVoEVideoSync sync;
  channel_.SetVoiceChannel(2, &sync);
  constexpr int kPictures = 120 * 24;
  const std::vector<int32_t> transits = PictureTransits({40, 100, 1, 150}, kPictures, 9);
  int32_t lowest = 1000, highest = 0;
  for (int i = 0; i < kPictures; ++i) {
    Decode(3750 * (i + 1), transits[i]);
    Render().Pull();
    if (i >= 20 * 24) {
      lowest = std::min(lowest, sync.last_delay_ms);
      highest = std::max(highest, sync.last_delay_ms);
    }
  }
  EXPECT_GE(lowest, 160);
  EXPECT_LE(highest, 220);
  EXPECT_LE(highest - lowest, 30) << "from 20 s to the end of a 2-minute call";
}

// A steady path across the 32-bit RTP timestamp wrap: the render base stays where it was. The
// transit taken as arrival - timestamp / 90 jumped by 13 h at the wrap, which restarted the
// arrival window (no base for eight pictures) and then put the base 13 h off.
TEST_F(ViEChannelTest, TheRenderBaseHoldsAcrossTheTimestampWrap) {
  constexpr uint32_t kFirstMs = 47721858 - 33 * 40; // picture 41 is the first after the wrap
  constexpr uint32_t kArrivalMs = 1000000;
  constexpr int32_t kTransitMs = 100;
  struct Case {
    const char *name;
    int late_picture; // decoded after the next one, 10 ms late; -1 none
  } cases[] = {{"in order", -1}, {"the last before the wrap after the first after it", 40}};
  for (const Case &c : cases) {
    TestChannelParts parts;
    TestRtpRtcp module;
    RecordingSink sink;
    ViEChannel channel(4, &module, &sink, &sink, parts.Parts());
    ASSERT_EQ(0, channel.Init()) << c.name;
    TestStreamDecoder &decoder = *parts.decoders[0];
    TestRenderStream &render = *parts.render_streams[0];
    std::vector<int> order;
    for (int i = 0; i < 90; ++i)
      order.push_back(i);
    if (c.late_picture >= 0)
      std::swap(order[c.late_picture], order[c.late_picture + 1]);
    std::vector<int32_t> offsets;
    for (size_t n = 0; n < order.size(); ++n) {
      const auto i = static_cast<uint32_t>(order[n]);
      VideoFrame frame;
      frame.timestamp = (kFirstMs + 33 * i) * 90;
      frame.time_ms = kArrivalMs + 33 * i + kTransitMs + (order[n] == c.late_picture ? 43 : 0);
      decoder.Decode(&frame);
      offsets.push_back(render.Pull());
    }
    const int32_t expected = static_cast<int32_t>(kArrivalMs + kTransitMs - kFirstMs) + 20;
    for (size_t n = ArrivalSpread::kFirstEstimate; n < offsets.size(); ++n)
      ASSERT_EQ(expected, offsets[n]) << c.name << ", after picture " << order[n];
  }
}

TEST_F(ViEChannelTest, ANewRemoteStreamRestartsTheArrivalWindow) {
  for (uint32_t i = 0; i < 64; ++i)
    Decode(3000 * (i + 1), 100);
  std::vector<uint8_t> packet(20, 0);
  module_.next_remote_changed = true;
  channel_.ReceivedPacket(packet.data(), 20, 5000);
  EXPECT_EQ(0, Render().Pull()) << "the old stream's window is gone";
}

TEST(ViEChannelInitTest, WithoutItsPartsAChannelDoesNotStart) {
  TestRtpRtcp module;
  ViEEngineParts none;
  ViEChannel channel(0, &module, nullptr, nullptr, none);
  EXPECT_EQ(-1, channel.Init());
  EXPECT_EQ(-1, channel.SendPacket(0, "x", 1)) << "no sink";
}

} // namespace
} // namespace webrtc

namespace webrtc {
namespace {

// Packets from the network through the real video RTP module: what it cannot use never reaches
// the decoder, and a well-formed VP8 packet does.
TEST(ViEChannelNetworkInputTest, MalformedPacketsAreDroppedAndAGoodOneDecoded) {
  talk_base::AutoThread network;
  std::unique_ptr<RtpRtcpMgr> manager = RtpRtcpMgr::Create(false, &network);
  RtpRtcp *module = manager->CreateRtpRtcp(0);
  ASSERT_NE(nullptr, module);
  TestChannelParts parts;
  ViEChannel channel(0, module, nullptr, nullptr, parts.Parts());
  ASSERT_EQ(0, channel.Init());

  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
  };
  const std::vector<uint8_t> header = {0x80, 120, 0, 1, 0, 0, 0, 90, 0x11, 0x22, 0x33, 0x44};
  auto with = [&](std::vector<uint8_t> start, size_t payload) {
    start.resize(start.size() + payload, 0x10);
    return start;
  };
  const Case cases[] = {
      {"one byte", {0x80}},
      {"version 1", with({0x40, 120, 0, 1, 0, 0, 0, 90, 0x11, 0x22, 0x33, 0x44}, 10)},
      {"fifteen CSRCs announced, none there", with({0x8F, 120, 0, 1, 0, 0, 0, 90, 1, 2, 3, 4}, 4)},
      {"extension longer than the packet",
       {0x90, 120, 0, 1, 0, 0, 0, 90, 1, 2, 3, 4, 0xBE, 0xDE, 0xFF, 0xFF, 0}},
      {"padding longer than the packet", {0xA0, 120, 0, 1, 0, 0, 0, 90, 1, 2, 3, 4, 0x10, 0xFF}},
      {"RTCP sender report cut short", {0x80, 200, 0, 6, 1, 2, 3, 4, 0, 0}},
      {"RTCP length past the end", {0x81, 201, 0x40, 0, 1, 2, 3, 4}},
  };
  uint32_t now = 1000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    channel.ReceivedPacket(c.bytes.data(), static_cast<uint16_t>(c.bytes.size()), now += 10);
    EXPECT_TRUE(parts.decoders[0]->payloads.empty());
  }
  const std::vector<uint8_t> good = with(header, 20);
  channel.ReceivedPacket(good.data(), static_cast<uint16_t>(good.size()), now += 10);
  EXPECT_EQ(1u, parts.decoders[0]->payloads.size()) << "a VP8 packet after all that";
}

} // namespace
} // namespace webrtc
