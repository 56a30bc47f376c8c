// The engine object, its sub-interfaces and the channel manager, over stand-in channel parts.
#include "video/engine/video_engine_impl.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/thread.h"
#include "video/engine/test_channel_parts.h"

namespace webrtc {
namespace {

// Runs each case against a real engine built over test channel parts. The engine's constructor is
// given network_ and parts_, so both are declared before it; members are destroyed in reverse
// order, which means they also outlive it.
class VideoEngineTest : public ::testing::Test {
protected:
  VideoEngineTest() : engine_(nullptr, &network_, parts_.Parts()) {}

  // The channel must exist: at() throws for an id that has no module.
  TestRtpRtcp *Module(int channel) { return parts_.rtp_manager->modules.at(channel).get(); }
  ViEEncoder &Encoder() { return *engine_.channel_manager().encoder(); }

  talk_base::AutoThread network_;
  TestChannelParts parts_;
  VideoEngineImpl engine_;
};

VideoCodec Codec(int32_t kind, const char *name, uint8_t payload_type, uint16_t width,
                 uint16_t height) {
  VideoCodec codec;
  codec.codecType = kind;
  // strncpy pads a short name with zeros but does not touch the last byte here, which keeps the
  // value VideoCodec gave it.
  std::strncpy(codec.plName, name, sizeof(codec.plName) - 1);
  codec.plType = payload_type;
  codec.width = width;
  codec.height = height;
  return codec;
}

// Each sub-interface taken and given back by one case.
struct HeldInterface {
  const char *name;
  // False takes a reference, true gives it back; both report 0 when they succeed on an engine with
  // no other holder.
  int (*take_and_release)(VideoEngine *engine, bool release);
};

// Keeps the interface between the two calls in a static, of which each interface type has its own
// because the function is a template. The take must come first, as the release uses the stored
// pointer without a check. The release returns the references left, so 0 here stands for the last
// one.
template <class Interface> int TakeOrRelease(VideoEngine *engine, bool release) {
  static Interface *held = nullptr;
  if (!release) {
    held = Interface::GetInterface(engine);
    return held == nullptr ? -1 : 0;
  }
  return held->Release();
}

// Delete takes the caller's pointer by reference: it refuses and leaves the pointer alone while an
// interface is held, and sets it to null once the engine is gone. A fresh engine per row shows
// that each of the four interfaces blocks deletion by itself.
TEST(VideoEngineLifetimeTest, DeleteWaitsForEveryInterface) {
  talk_base::AutoThread network;
  const HeldInterface cases[] = {{"base", &TakeOrRelease<ViEBase>},
                                 {"codec", &TakeOrRelease<ViECodec>},
                                 {"capture", &TakeOrRelease<ViECapture>},
                                 {"rtp", &TakeOrRelease<ViERTP_RTCP>}};
  for (const HeldInterface &c : cases) {
    SCOPED_TRACE(c.name);
    VideoEngine *engine = VideoEngine::Create(nullptr, &network);
    ASSERT_NE(nullptr, engine);
    // Read while this engine is alive, so the count after a successful Delete is one lower,
    // however many other engines the process holds.
    const int live = VideoEngineImpl::LiveCount();
    ASSERT_EQ(0, c.take_and_release(engine, false));
    EXPECT_FALSE(VideoEngine::Delete(engine));
    EXPECT_NE(nullptr, engine) << "a held engine stays";
    EXPECT_EQ(0, c.take_and_release(engine, true));
    EXPECT_TRUE(VideoEngine::Delete(engine));
    EXPECT_EQ(nullptr, engine);
    EXPECT_EQ(live - 1, VideoEngineImpl::LiveCount());
  }
  // Null is refused by Delete and gives a null interface from each GetInterface.
  VideoEngine *none = nullptr;
  EXPECT_FALSE(VideoEngine::Delete(none));
  EXPECT_EQ(nullptr, ViEBase::GetInterface(nullptr));
  EXPECT_EQ(nullptr, ViECodec::GetInterface(nullptr));
  EXPECT_EQ(nullptr, ViECapture::GetInterface(nullptr));
  EXPECT_EQ(nullptr, ViERTP_RTCP::GetInterface(nullptr));
}

// Two references are taken, so the releases return 1, then 0, then -1. The count must stay at 0 on
// the third: if it fell to -1, the next GetInterface would only bring it back to 0 and
// InterfacesHeld would be false while a caller holds the interface.
TEST_F(VideoEngineTest, ReleaseCountsDownAndAStrayReleaseCannotFreeAHeldEngine) {
  ViEBase *base = ViEBase::GetInterface(&engine_);
  EXPECT_EQ(base, ViEBase::GetInterface(&engine_));
  EXPECT_EQ(1, base->Release());
  EXPECT_EQ(0, base->Release());
  EXPECT_EQ(-1, base->Release()) << "one too many";
  ViEBase::GetInterface(&engine_);
  EXPECT_TRUE(engine_.InterfacesHeld()) << "the stray release did not eat the next reference";
  EXPECT_EQ(0, base->Release());
}

// The second Init must return 0 without building anything again; an unchanged capture thread is
// the sign of that.
TEST_F(VideoEngineTest, InitOnceAndTheCaptureDevicesOnlyAfterIt) {
  ViEBase &base = engine_.base();
  ViECapture &capture = engine_.capture();
  EXPECT_EQ(-1, capture.NumberOfCaptureDevices()) << "before Init";
  EXPECT_EQ(0, base.Init(nullptr));
  talk_base::Thread *capture_thread = engine_.input_manager().capture_thread();
  ASSERT_NE(nullptr, capture_thread);
  EXPECT_EQ(0, base.Init(nullptr));
  EXPECT_EQ(capture_thread, engine_.input_manager().capture_thread()) << "one input manager";
  // The number depends on the machine, which may have no camera, so only the sign is checked.
  EXPECT_GE(capture.NumberOfCaptureDevices(), 0);
  // The -1 from before Init leaves no last error behind.
  EXPECT_EQ(0, base.LastError());
}

TEST_F(VideoEngineTest, MaskPathsComeFromTheCaptureBufferOnceInitialised) {
  ViECapture &capture = engine_.capture();
  // These values can only survive if GetMaskPaths writes nothing. In the same way loaded starts as
  // true, so the false at the end must have been written by the call.
  std::string model = "kept", asset = "kept", current = "kept";
  bool loaded = true;
  capture.GetMaskPaths(model, asset, current, loaded);
  EXPECT_EQ("kept", model) << "no capture buffer before Init: left alone";
  ASSERT_EQ(0, engine_.base().Init(nullptr));
  capture.LoadMask("");
  capture.GetMaskPaths(model, asset, current, loaded);
  EXPECT_EQ("/model", model);
  EXPECT_EQ("/asset", asset);
  EXPECT_FALSE(loaded);
}

TEST_F(VideoEngineTest, CodecList) {
  ViECodec &codecs = engine_.codec();
  EXPECT_EQ(2, codecs.NumberOfCodecs());
  struct Case {
    int index;
    int result;
    const char *name;
    int32_t kind;
    uint8_t payload_type;
  };
  // Index 2 is past the two codecs that are counted, yet its name is filled in while the result is
  // -1. The caller must go by the result and not by the name.
  const Case cases[] = {{0, 0, "VP8", 1, 120},
                        {1, 0, "H264", 0, 122},
                        {2, -1, "RED", -7, 0},
                        {3, -1, "", -7, 0},
                        {-1, -1, "", -7, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    VideoCodec codec;
    // A kind that no codec in the table has, so finding -7 afterwards shows that a failed GetCodec
    // left the field alone.
    codec.codecType = -7;
    EXPECT_EQ(c.result, codecs.GetCodec(c.index, codec));
    EXPECT_STREQ(c.name, codec.plName);
    EXPECT_EQ(c.kind, codec.codecType);
    if (c.result == 0) {
      EXPECT_EQ(c.payload_type, codec.plType);
    }
  }
}

// A codec is taken if it fits within 1920x1200, has a payload type other than 0 and carries the
// exact name of its kind. The rows share one engine, so a row runs on the state left by the rows
// before it. The last column counts only for rows that succeed.
TEST_F(VideoEngineTest, SendCodecChecks) {
  struct Case {
    const char *name;
    VideoCodec codec;
    uint32_t frame_rate;
    int result;
    uint32_t decimator_fps;
  };
  const Case cases[] = {
      {"VP8 1080p", Codec(1, "VP8", 120, 1920, 1080), 30, 0, 30},
      {"H264 at the limit", Codec(0, "H264", 122, 1920, 1200), 25, 0, 25},
      {"too wide", Codec(1, "VP8", 120, 2048, 1080), 30, -1, 0},
      {"too high", Codec(1, "VP8", 120, 1920, 1440), 30, -1, 0},
      {"payload type 0", Codec(1, "VP8", 0, 640, 480), 30, -1, 0},
      {"kind and name disagree", Codec(0, "VP8", 120, 640, 480), 30, -1, 0},
      {"name with a suffix", Codec(1, "VP80", 120, 640, 480), 30, -1, 0},
      {"redundancy", Codec(2, "RED", 116, 640, 480), 30, -1, 0},
      {"frame rate 2 becomes 5", Codec(1, "VP8", 120, 640, 480), 2, 0, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, engine_.codec().SetSendCodec(c.codec, c.frame_rate));
    if (c.result == 0) {
      // A requested rate of 2 shows up as 5 because low rates are raised to a minimum; 25 and 30
      // pass through unchanged.
      EXPECT_EQ(c.decimator_fps, Encoder().decimator_max_frame_rate());
      EXPECT_GE(Encoder().max_kbps(), ViEEncoder::kMinKbps);
      EXPECT_LE(Encoder().max_kbps(), ViEEncoder::kMaxKbps);
      // The limits must also reach the RTP side, with the same maximum as the encoder and a start
      // rate no higher than it.
      const TestRtpRtcpMgr::Rates &sent = parts_.rtp_manager->send_params;
      EXPECT_EQ(Encoder().max_kbps(), sent.max_kbps);
      EXPECT_EQ(ViEEncoder::kMinKbps, sent.min_kbps);
      EXPECT_LE(sent.start_kbps, sent.max_kbps);
    }
  }
}

// The codec is set first because a new channel's module takes its rates from the encoder as it
// stands at creation. The start rate is in whole numbers with the multiplication first: a maximum
// of 1001 gives 3003 / 4 = 750.
TEST_F(VideoEngineTest, ChannelModulesStartAtThreeQuartersOfTheEncodersMaximum) {
  ASSERT_EQ(0, engine_.codec().SetSendCodec(Codec(1, "VP8", 120, 640, 480), 30));
  const int channel = engine_.base().CreateChannel(nullptr, nullptr);
  const TestRtpRtcpMgr::Rates &rates = parts_.rtp_manager->module_rates.at(channel);
  EXPECT_EQ(Encoder().max_kbps(), rates.max_kbps);
  EXPECT_EQ(Encoder().max_kbps() * 3 / 4, rates.start_kbps);
  EXPECT_EQ(ViEEncoder::kMinKbps, rates.min_kbps);
}

TEST_F(VideoEngineTest, SixteenChannelsAtMostAndFreedIdsComeBack) {
  ViEBase &base = engine_.base();
  // Ids are handed out from 0 upwards, so 0 to 15 use up all sixteen.
  for (int expected = 0; expected < 16; ++expected)
    ASSERT_EQ(expected, base.CreateChannel(nullptr, nullptr));
  EXPECT_EQ(-1, base.CreateChannel(nullptr, nullptr)) << "17th";
  EXPECT_EQ(0, base.DeleteChannel(3));
  EXPECT_EQ(-1, base.DeleteChannel(3)) << "already gone";
  // Still 1 after two calls: the second delete of channel 3 found nothing to destroy.
  EXPECT_EQ(1, parts_.rtp_manager->destroyed);
  EXPECT_TRUE(parts_.render_streams[3] != nullptr);
  // Channel 3 is the one free id at this point, so it has to be the one that returns.
  EXPECT_EQ(3, base.CreateChannel(nullptr, nullptr));
  EXPECT_EQ(-1, base.DeleteChannel(16));
  EXPECT_EQ(-1, base.DeleteChannel(-1));
}

// A failed creation must undo its earlier steps. The module map shows that the module is gone, and
// getting id 0 on the next try shows that the failed channel did not keep its place.
TEST_F(VideoEngineTest, AChannelWhoseRenderStreamDoesNotStartIsNotMade) {
  parts_.render_start_result = -1;
  EXPECT_EQ(-1, engine_.base().CreateChannel(nullptr, nullptr));
  EXPECT_TRUE(parts_.rtp_manager->modules.empty()) << "its module went with it";
  parts_.render_start_result = 0;
  EXPECT_EQ(0, engine_.base().CreateChannel(nullptr, nullptr)) << "the id was freed";
}

TEST_F(VideoEngineTest, TheEncoderRunsWhileAnyChannelSends) {
  ViEBase &base = engine_.base();
  const int first = base.CreateChannel(nullptr, nullptr);
  const int second = base.CreateChannel(nullptr, nullptr);
  // No channel 5 exists; both calls must fail without touching the encoder or the record of
  // senders.
  EXPECT_EQ(-1, base.StartSend(5));
  EXPECT_EQ(-1, base.StopSend(5));

  EXPECT_EQ(0, base.StartSend(first));
  EXPECT_TRUE(Encoder().started());
  EXPECT_TRUE(Module(first)->sending);
  EXPECT_EQ(ViEEncoder::kKeyFrame, Encoder().frame_type_request());

  Encoder().Stop(); // a restart would show as started again
  EXPECT_EQ(0, base.StartSend(second));
  EXPECT_FALSE(Encoder().started()) << "the second sender does not restart the encoder";
  EXPECT_TRUE(Module(second)->sending);
  EXPECT_EQ(ViEEncoder::kKeyFrame, Encoder().frame_type_request());
  // Undoes the Stop above, so that the StopSend checks below begin with a running encoder.
  Encoder().Start();

  EXPECT_EQ(0, base.StopSend(first));
  EXPECT_FALSE(Module(first)->sending);
  EXPECT_TRUE(Encoder().started()) << "one sender left";
  EXPECT_EQ(0, base.StopSend(second));
  EXPECT_FALSE(Encoder().started());

  // The channel is deleted while it sends, without a StopSend, so DeleteChannel itself has to drop
  // it from the senders.
  EXPECT_EQ(0, base.StartSend(first));
  EXPECT_EQ(0, base.DeleteChannel(first));
  EXPECT_FALSE(Encoder().started()) << "deleting the last sender stops it too";
}

// Records the width of each delivered picture so that a test can wait for it. Pictures arrive on
// another thread than the test's, hence the lock around widths; a test that reads widths directly
// must take it too.
class CountingPreview : public ViEFrameCallback {
public:
  void DeliverFrame(const VideoFrame &frame) override {
    std::lock_guard<std::mutex> guard(lock);
    widths.push_back(frame.width);
    arrived.notify_all();
  }
  // Returns at once if enough pictures have already come, since the condition is checked before
  // the wait, and returns false after five seconds without them.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> guard(lock);
    return arrived.wait_for(guard, std::chrono::seconds(5), [&] { return widths.size() >= count; });
  }
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<uint32_t> widths;
};

// Passes recording pictures to a CountingPreview, which gives this callback the same counting and
// waiting although its interface has a different method.
class CountingRecorder : public ViERecordingCallback {
public:
  void OnRecordingFrame(const VideoFrame &frame) override { pictures.DeliverFrame(frame); }
  CountingPreview pictures;
};

// Builds a 64x48 I420 picture with the same value in every byte. The length has to be set as well
// as the buffer: the capture buffer takes a length of 0 with no native handle for an empty slot
// and ignores it.
VideoFrame GreyPicture(uint32_t time_ms) {
  VideoFrame frame;
  frame.VerifyAndAllocate(I420BufferSize(64, 48));
  frame.SetLength(I420BufferSize(64, 48));
  std::memset(frame.buffer, 90, frame.length);
  frame.width = 64;
  frame.height = 48;
  frame.time_ms = time_ms;
  return frame;
}

// A captured picture passes the capture buffer on "v.capturer" to the preview and, while a
// channel sends, to the encoder and its driver.
TEST_F(VideoEngineTest, CapturedPicturesReachThePreviewAndTheEncoderWhileSending) {
  ASSERT_EQ(0, engine_.base().Init(nullptr));
  ASSERT_EQ(0, engine_.codec().SetSendCodec(Codec(1, "VP8", 120, 640, 480), 30));
  CountingPreview preview;
  engine_.capture().RegisterFrameCallback(&preview);
  const int channel = engine_.base().CreateChannel(nullptr, nullptr);
  ASSERT_EQ(0, engine_.base().StartSend(channel));
  VideoFrame first = GreyPicture(1000);
  engine_.input_manager().buffer()->DeliverFrame(first);
  // Waiting here keeps the two pictures apart. The capture buffer has one pending slot, so a
  // second picture delivered too early could replace the first before it is processed.
  ASSERT_TRUE(parts_.encoder_driver->WaitForEncoded(1, 5000));
  // StartSend had asked for a key frame; encoding the first picture used up that request.
  EXPECT_EQ(ViEEncoder::kDeltaFrame, Encoder().frame_type_request());

  ASSERT_EQ(0, engine_.base().StopSend(channel));
  // A new picture and not the first one again, because DeliverFrame swaps the buffer out of the
  // frame it is given.
  VideoFrame second = GreyPicture(1100);
  engine_.input_manager().buffer()->DeliverFrame(second);
  // The capture thread takes a synchronous call before a posted picture: wait for the preview.
  ASSERT_TRUE(preview.WaitFor(2));
  {
    std::lock_guard<std::mutex> driver_guard(parts_.encoder_driver->lock);
    EXPECT_EQ(1u, parts_.encoder_driver->encoded.size()) << "stopped: nothing more is encoded";
  }
  // The preview is a local and the engine belongs to the fixture, which outlives it, so the engine
  // must let go of the preview before the test ends.
  engine_.capture().DeregisterFrameCallback();
  std::lock_guard<std::mutex> guard(preview.lock);
  EXPECT_EQ((std::vector<uint32_t>{64, 64}), preview.widths);
}

// The recording callback (the masks snap) gets each captured picture, with no channel sending,
// until it is taken away.
TEST_F(VideoEngineTest, CapturedPicturesReachTheRecordingCallbackUntilItIsRemoved) {
  ASSERT_EQ(0, engine_.base().Init(nullptr));
  CountingPreview preview;
  CountingRecorder recorder;
  engine_.capture().RegisterFrameCallback(&preview);
  ASSERT_EQ(0, engine_.capture().SetRecordingCallback(&recorder));
  VideoFrame first = GreyPicture(1000);
  engine_.input_manager().buffer()->DeliverFrame(first);
  // The first picture must have arrived before the callback is removed, or the removal could
  // overtake it.
  ASSERT_TRUE(recorder.pictures.WaitFor(1));

  ASSERT_EQ(0, engine_.capture().SetRecordingCallback(nullptr));
  VideoFrame second = GreyPicture(1100);
  engine_.input_manager().buffer()->DeliverFrame(second);
  // The preview is the signal here: once it has two pictures, the second has been processed, and
  // the recorder must still have just one.
  ASSERT_TRUE(preview.WaitFor(2));
  engine_.capture().DeregisterFrameCallback();
  std::lock_guard<std::mutex> guard(recorder.pictures.lock);
  EXPECT_EQ(std::vector<uint32_t>{64}, recorder.pictures.widths);
}

// Connecting needs a voice engine and fails without one, while disconnecting a channel that was
// not connected and detaching an absent voice engine both succeed.
TEST_F(VideoEngineTest, LipSyncNeedsAVoiceEngineAndAChannel) {
  const int channel = engine_.base().CreateChannel(nullptr, nullptr);
  EXPECT_EQ(-1, engine_.base().ConnectAudioChannel(channel, 0)) << "no voice engine";
  EXPECT_EQ(0, engine_.base().DisconnectAudioChannel(channel));
  EXPECT_EQ(0, engine_.base().SetVoiceEngine(nullptr));
}

TEST_F(VideoEngineTest, ChannelOperationsOnUnknownChannels) {
  JitterAndLostStatistics jitter;
  // A marker value: it must survive the failed call on channel 2 and be replaced by 4 once a real
  // channel answers.
  jitter.lost_packets = 9;
  VideoDecoderStatistics decoder;
  EXPECT_EQ(-1, engine_.base().GetReceiveStatistics(2, jitter, decoder));
  EXPECT_EQ(9, jitter.lost_packets) << "left alone";
  EXPECT_EQ(-1, engine_.base().SetReceiveOption(2, 1));
  // The smallest RTP header, 12 bytes: 0x80 means version 2 with no padding, extension or sources,
  // 120 is the payload type with the marker bit clear, and the rest are zeros.
  const uint8_t packet[12] = {0x80, 120};
  EXPECT_EQ(-1, engine_.rtp_rtcp().ReceivedRTPPacket(2, packet, sizeof(packet)));

  const int channel = engine_.base().CreateChannel(nullptr, nullptr);
  EXPECT_EQ(0, engine_.base().SetReceiveOption(channel, 5));
  // One option goes to two places, the channel's RTP module and its stream decoder.
  EXPECT_EQ(5u, Module(channel)->mode);
  EXPECT_EQ(5, parts_.decoders[0]->receive_flag);
  parts_.decoders[0]->jitter.lost_packets = 4;
  EXPECT_EQ(0, engine_.base().GetReceiveStatistics(channel, jitter, decoder));
  EXPECT_EQ(4, jitter.lost_packets);
  // 70000 does not fit in 16 bits and would become 4464 if cut down, which could pass for a real
  // packet length. The call must drop it before reading, since the array holds only 12 bytes.
  EXPECT_EQ(0, engine_.rtp_rtcp().ReceivedRTPPacket(channel, packet, 70000))
      << "an oversized length is dropped, not truncated";
  EXPECT_EQ(0, engine_.rtp_rtcp().ReceivedRTPPacket(channel, nullptr, 12));
  EXPECT_TRUE(parts_.decoders[0]->payloads.empty());

  BwEstimatorStatisticReport report;
  VideoRetransmitStatistics retransmits;
  engine_.rtp_rtcp().GetRtpStatistics(channel, report, retransmits);
  // The test sets neither 42 nor 3; they come from the test RTP module, which shows that both
  // records were filled from it.
  EXPECT_EQ(42, report.average_rtt_ms);
  EXPECT_EQ(3u, retransmits.requested);
  BwEstimatorStatisticReport untouched;
  engine_.base().GetRtpStatistics(9, untouched, retransmits);
  EXPECT_EQ(0, untouched.average_rtt_ms);
}

} // namespace
} // namespace webrtc
