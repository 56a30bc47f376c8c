/*
 * Calls the factory functions in the set that ProcessEngineComponents() returns and drives the
 * objects they build: voice and video engines, transport, camera, sound and layout managers, the
 * call statistics sink and frame histograms. Real modules do the work, while the ends are replaced
 * by do-nothing observers, recorders, a mock voice engine wrapper, a fake render module or a
 * virtual camera. The tests touch process-wide state (the config singleton, an environment
 * variable, the render module maker, the statistics sink) and put it back before they end. Objects
 * built over an engine are released before that engine, and observers are declared ahead of
 * whatever holds a pointer to them.
 */
#include "libvoip/voip2/engine_components.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "audio/codecs/g711.h"
#include "audio/voice_engine/decoding_statistics.h"
#include "audio/voice_engine/voe_base.h"
#include "audio/voice_engine/voe_external_media.h"
#include "audio/voice_engine/voe_hardware.h"
#include "audio/voice_engine/voe_media_process.h"
#include "audio/voice_engine/voe_rtp_rtcp.h"
#include "base/thread.h"
#include "libvoip/voip2/config.h"
#include "libvoip/voip2/mock_call_stat.h"
#include "libvoip/voip2/mock_voe_wrap.h"
#include "libvoip/voip2/protocol/session_alloc_prms.h"
#include "libvoip/voip2/test_sounds.h"
#include "libvoip/voip2/vie_wrap.h"
#include "platform/video_source/moving_pattern.h"
#include "platform/video_source/video_device_list.h"
#include "render/layout/render_factory.h"
#include "render/pipeline/render_window_observer.h"
#include "rtp_rtcp/rtp_packet_builder.h"
#include "testing/fake_clock.h"
#include "testing/fake_render_module.h"
#include "testing/temp_folder.h"
#include "testing/wav_file.h"

namespace voip2 {
namespace {

using ::testing::_;
using ::testing::NiceMock;

// Implements both interfaces so that the same object can be handed to the manager as its observer
// and to a transport as the receiver of its media packets.
class QuietTransportObserver : public voip::TransportMgrObserver,
                               public voip::MediaPacketsReceiver {
public:
  void OnTransportReady(const std::string &) override {}
  void OnLocalDescriptionChanged(const std::string &) override {}
  void OnConnectionStateChanged(const std::string &, voip::ConnectionState,
                                voip::ConnectionState) override {}
  void OnRemoteMediaChanged(const std::string &, bool, bool) override {}
  void OnRemoteStreamValue(const std::string &, unsigned) override {}
  void OnZrtpStateChanged(const std::string &, voip::ZrtpSession::ZrtpState) override {}
  void OnMediaPacket(const std::string &, bool, const uint8_t *, size_t) override {}
};

// Holds what a transport manager points to, so these objects outlive the managers that the test
// bodies create.
class ProcessTransportTest : public testing::Test {
protected:
  // gtest runs this even after a failed ASSERT has left the test body, so parsed settings do not
  // leak into the next test.
  void TearDown() override { config::Config::Instance().ResetForTesting(); }

  // The manager receives `codecs` as a pointer. Callers declare the record before the manager, so
  // that it is destroyed after it.
  std::unique_ptr<voip::TransportMgr> MakeManager(CodecSettings *codecs) {
    return ProcessEngineComponents().create_transport_mgr(&observer_, &engine_thread_, codecs,
                                                          CallStatGetter());
  }

  // Makes the test's own thread usable as the engine thread, without starting a second one.
  talk_base::AutoThread engine_thread_;
  QuietTransportObserver observer_;
  im::SessionAllocPrms no_servers_;
};

// Also the base of PreviewCounter, which overrides just the preview callback and inherits the
// empty rest.
class QuietCameraObserver : public CameraMgrObserver {
public:
  void OnCameraState(const std::string &, int, unsigned) override {}
  void OnCameraListChanged() override {}
  void OnFocusPoint(bool, float, float) override {}
  void OnCameraEvent(int) override {}
  void OnCameraPicture(const std::vector<uint8_t> &, unsigned, unsigned) override {}
  void OnCameraCapability(const std::string &, int32_t, int16_t) override {}
  void OnCameraStatus(const std::string &, voip::VideoCaptureType, int, int, int) override {}
  void OnCameraDeviceValue(const std::string &, int) override {}
  void OnCaptureValue(bool, float, float) override {}
  void OnPreviewFrame(const webrtc::VideoFrame &) override {}
};

// The process's voice engine comes over the built-in media modules, real audio processing
// included, and starts.
TEST(ProcessVoiceTest, VoiceEngineStartsOverTheBuiltInModules) {
  talk_base::AutoThread network;
  std::unique_ptr<webrtc::VoiceEngine> engine =
      ProcessEngineComponents().create_voice_engine(&network, nullptr);
  ASSERT_NE(engine, nullptr);
  webrtc::VoEBase *base = webrtc::VoEBase::GetInterface(engine.get());
  webrtc::VoEHardware *hardware = webrtc::VoEHardware::GetInterface(engine.get());
  // The device layer has to be chosen before Init(), which sets up the audio device.
  ASSERT_EQ(hardware->SetAudioDeviceLayer(6), 0);
  EXPECT_EQ(base->Init(false), 0);
  // GetInterface() took a reference on each interface. Both are given back here, before `engine`
  // goes out of scope and is destroyed.
  hardware->Release();
  base->Release();
}

// The far end of a channel that only receives.
class QuietVoiceObserver : public webrtc::VoiceChannelObserver {
public:
  void OnVoiceEvent(unsigned char, int, const char *, unsigned) override {}
  // Reports the full length as sent, so the engine sees no transport error although nothing leaves
  // the process.
  int SendRtpPacket(int, const void *, int length) override { return length; }
  int SendRtcpPacket(int, const void *, int length) override { return length; }
};

// Keeps the mixed playout (first channel) and counts its blocks, so that packets are fed as
// fast as the device plays.
class PlayoutRecorder : public webrtc::VoEMediaProcess {
public:
  // Interleaved stereo is reduced to its first channel by reading every second sample: with 480
  // samples per channel the indexes run 0, 2, ... 958. The lock is needed because the test thread
  // reads these members while playout is still running.
  void Process(int, int, int16_t *samples, int samples_per_channel, int sample_rate_hz,
               bool stereo) override {
    std::lock_guard<std::mutex> guard(lock_);
    rate_ = sample_rate_hz;
    for (int i = 0; i < samples_per_channel; ++i)
      samples_.push_back(samples[stereo ? 2 * i : i]);
    ++blocks_;
    played_.notify_all();
  }
  // A count of zero or less is satisfied at once, which the feeding loop relies on for its first
  // packets. After 20 seconds without enough blocks it returns false, so a stalled device fails
  // the test instead of hanging it.
  bool WaitForBlocks(int count) {
    std::unique_lock<std::mutex> guard(lock_);
    return played_.wait_for(guard, std::chrono::seconds(20), [&] { return blocks_ >= count; });
  }
  // Returns a copy made under the lock, so the caller can examine it while further blocks arrive.
  std::vector<int16_t> samples() {
    std::lock_guard<std::mutex> guard(lock_);
    return samples_;
  }
  int rate() {
    std::lock_guard<std::mutex> guard(lock_);
    return rate_;
  }

private:
  std::mutex lock_;
  std::condition_variable played_;
  std::vector<int16_t> samples_;
  int rate_ = 0;
  int blocks_ = 0;
};

// One 20 ms PCMU packet of a 1000 Hz tone; sequence numbers and timestamps cross their wraps.
std::vector<uint8_t> TonePacket(int index) {
  // 160 samples at 8000 Hz are 20 ms.
  constexpr int kSamples = 160;
  int16_t tone[kSamples];
  // The sample position counts on from packet to packet, so the phase runs through the packet
  // borders without a jump. Any break found in the playout therefore does not come from the input.
  for (int n = 0; n < kSamples; ++n)
    tone[n] = static_cast<int16_t>(
        std::lround(8000 * std::sin(2 * M_PI * 1000 * (index * kSamples + n) / 8000.0)));
  webrtc::RtpPacketSpec spec;
  spec.payload_type = 0; // PCMU
  // Packet 5 carries 65535 and packet 6 carries 0, so the lost packet 10 (sequence number 4) lies
  // just after the wrap.
  spec.sequence_number = static_cast<uint16_t>(65530 + index);
  // The start is 256 below the 32-bit wrap: packet 1 is still below it at +160, and packet 2 at
  // +320 has wrapped to 64.
  spec.timestamp = 0xFFFFFF00u + static_cast<uint32_t>(index * kSamples);
  spec.ssrc = 0x12345678;
  // G.711 encodes each sample into one byte, so the payload size equals the sample count.
  spec.payload.resize(kSamples);
  webrtc::G711_EncodeU(tone, kSamples, spec.payload.data());
  return webrtc::BuildRtpPacket(spec);
}

// The shipped engine plays received PCMU through its real RTP and decoding modules: the tone
// comes out whole across a lost packet, and the channel's decoding statistics count what
// arrived and, once the sequence has moved a lap of the loss map past it, the packet lost.
TEST(ProcessVoiceTest, ReceivedPcmuPlaysAndCountsTheLostPacket) {
  constexpr int kPackets = 20;
  constexpr int kLost = 10;
  constexpr int kLossMapLap = 512;
  // A thread that runs by itself, because the test thread blocks in WaitForBlocks() and could not
  // serve messages meanwhile.
  talk_base::Thread network;
  ASSERT_TRUE(network.Start());
  std::unique_ptr<webrtc::VoiceEngine> engine =
      ProcessEngineComponents().create_voice_engine(&network, nullptr);
  ASSERT_NE(engine, nullptr);
  webrtc::VoEBase *base = webrtc::VoEBase::GetInterface(engine.get());
  webrtc::VoEHardware *hardware = webrtc::VoEHardware::GetInterface(engine.get());
  webrtc::VoERTP_RTCP *rtp = webrtc::VoERTP_RTCP::GetInterface(engine.get());
  webrtc::VoEExternalMedia *media = webrtc::VoEExternalMedia::GetInterface(engine.get());
  ASSERT_EQ(hardware->SetAudioDeviceLayer(6), 0);
  ASSERT_EQ(base->Init(false), 0);
  QuietVoiceObserver far_end;
  const int channel = base->CreateChannel(&far_end);
  ASSERT_GE(channel, 0);
  PlayoutRecorder playout;
  // Registered before playout starts, so the block count begins with the first block played.
  // Feeding is paced by that count.
  ASSERT_EQ(media->RegisterExternalMediaProcessing(-1, webrtc::kPlaybackAllChannelsMixed, playout),
            0);
  ASSERT_EQ(hardware->StartPlayout(), 0);
  auto receive = [&](int index) {
    const std::vector<uint8_t> packet = TonePacket(index);
    return rtp->ReceivedRTPPacket(channel, packet.data(), static_cast<unsigned>(packet.size()));
  };
  // For packets 0 to 5 the awaited count is zero or negative, so they go in at once as the initial
  // lead. Packet 19 waits for 28 blocks, while its own sound belongs at block 38.
  for (int i = 0; i < kPackets; ++i) {
    // Two playout blocks per packet, about 100 ms ahead of the device.
    ASSERT_TRUE(playout.WaitForBlocks(2 * i - 10));
    if (i != kLost) {
      ASSERT_EQ(receive(i), 0) << i;
    }
  }
  // 70 blocks are 700 ms: 400 ms for the 20 packets and 300 ms for the delay before the tone and
  // its tail.
  ASSERT_TRUE(playout.WaitForBlocks(2 * kPackets + 30));
  ASSERT_EQ(hardware->stopPlayout(), 0);
  // After this the engine no longer holds the recorder, and its samples can be evaluated without
  // new ones being added.
  ASSERT_EQ(media->DeRegisterExternalMediaProcessing(-1, webrtc::kPlaybackAllChannelsMixed), 0);

  // The tone from its first loud sample: 1000 Hz at its level, unbroken over the packets around
  // the lost one (the tone's own start and end stay out).
  const int rate = playout.rate();
  const std::vector<int16_t> played = playout.samples();
  // The threshold is a quarter of the tone's amplitude of 8000, which skips the silence or faint
  // noise before the first packet is heard.
  const auto onset = std::find_if(played.begin(), played.end(),
                                  [](int16_t sample) { return std::abs(sample) > 2000; });
  // One packet's 20 ms at the playout rate, for example 960 samples at 48000 Hz.
  const long packet_samples = rate / 50;
  // Also guards the slice below: it reaches 16 packets past the onset, and this guarantees more
  // than 18.
  ASSERT_GT(played.end() - onset, (kPackets - 2) * packet_samples) << "the tone did not play";
  // Covers packets 4 to 15 counted from the onset, 240 ms with the concealed packet 10 well
  // inside.
  const std::vector<int16_t> around_loss(onset + 4 * packet_samples,
                                         onset + (kPackets - 4) * packet_samples);
  EXPECT_EQ(testing_media::DominantFrequency(around_loss, rate, {500, 1000, 1500, 2000}), 1000);
  const double power =
      testing_media::GoertzelPower(around_loss.data(), around_loss.size(), 1000, rate);
  // Converts the Goertzel power back to a sine's peak: dividing by the sample count gives (A/2)
  // squared, so twice the root is A. The tolerance accepts 6000 to 10000.
  EXPECT_NEAR(2 * std::sqrt(power / static_cast<double>(around_loss.size())), 8000, 8000 * 0.25)
      << "the tone's amplitude";
  EXPECT_EQ(testing_media::ToneBreaks(around_loss, rate, 1000, 1000), 0u)
      << "a click where the packet was concealed";

  // The counters travel in fields named for other things. In `current`, packet_loss_rate holds
  // packets received, expand_rate packets lost and accelerate_rate loss runs; in `timing`,
  // preemptive_rate holds milliseconds concealed.
  webrtc::DecodingStatistics current, timing;
  ASSERT_EQ(base->GetChannelDecodingStatistics(channel, current, timing), 0);
  EXPECT_EQ(current.packet_loss_rate, kPackets - 1) << "packets received";
  EXPECT_EQ(current.expand_rate, 0) << "a late packet may still fill the hole";
  // One missing packet leaves 20 ms to conceal; the decoder may conceal more around it.
  EXPECT_GE(timing.preemptive_rate, 20) << "ms concealed";
  // The rest of a lap arrives without playout; then the hole counts as one loss.
  for (int i = kPackets; i <= kLost + kLossMapLap; ++i)
    ASSERT_EQ(receive(i), 0) << i;
  ASSERT_EQ(base->GetChannelDecodingStatistics(channel, current, timing), 0);
  // 19 packets arrived in the first part and 503 (20 to 522) in the second, which makes 522.
  // Packet 522 is exactly 512 after the lost one, so it is the one that completes the lap.
  EXPECT_EQ(current.packet_loss_rate, kLost + kLossMapLap) << "packets received";
  EXPECT_EQ(current.expand_rate, 1) << "packets lost";
  EXPECT_EQ(current.accelerate_rate, 1) << "loss runs";

  ASSERT_EQ(base->DeleteChannel(channel), 0);
  media->Release();
  rtp->Release();
  hardware->Release();
  base->Release();
  // The engine was given a pointer to the network thread, so it is destroyed before that thread
  // stops.
  engine.reset();
  network.Stop();
}

// The holder and the camera manager are built over the process's own video engine.
TEST(ProcessVideoTest, HolderAndCameraManagerWorkOverTheVideoEngine) {
  talk_base::AutoThread network;
  EngineComponents &components = ProcessEngineComponents();
  std::unique_ptr<webrtc::VideoEngine> engine = components.create_video_engine(nullptr, &network);
  ASSERT_NE(engine, nullptr);
  std::unique_ptr<voip::ViEWrap> holder = components.create_vie_wrap(engine.get());
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(holder->Init(nullptr));
  ASSERT_EQ(holder->NumberOfCodecs(), 2);
  webrtc::VideoCodec codec;
  ASSERT_EQ(holder->GetCodec(0, &codec), 0);
  EXPECT_STREQ(codec.plName, "VP8");
  codec.width = 640;
  codec.height = 480;
  EXPECT_EQ(holder->SetSendCodec(codec, 15), 0);
  // Width is the sole change from the accepted call above, so the refusal can be put down to it.
  codec.width = 4096;
  EXPECT_NE(holder->SetSendCodec(codec, 15), 0);

  QuietCameraObserver observer;
  std::unique_ptr<CameraMgr> cameras = components.create_camera_mgr(engine.get(), &observer);
  ASSERT_NE(cameras, nullptr);
  std::string name, id;
  // The device count is the first invalid index. This holds on a machine without cameras too,
  // where the index is 0.
  EXPECT_FALSE(cameras->GetDevice(cameras->GetDeviceCount(), &name, &id)) << "past the list";
  EXPECT_FALSE(cameras->StartCamera(false)) << "no camera selected";
  cameras.reset();
  holder.reset();
  engine.reset(); // every interface is given back before the engine goes

  // A null engine yields a null object from both factories, so callers can check the result
  // instead of the argument.
  EXPECT_EQ(components.create_vie_wrap(nullptr), nullptr);
  EXPECT_EQ(components.create_camera_mgr(nullptr, &observer), nullptr);
}

// Counts the preview pictures that carry the test pattern's frame number.
class PreviewCounter : public QuietCameraObserver {
public:
  void OnPreviewFrame(const webrtc::VideoFrame &frame) override {
    const int number = video_source::ReadPatternFrameNumber(
        frame.buffer, static_cast<int>(frame.width), static_cast<int>(frame.width),
        static_cast<int>(frame.height));
    std::lock_guard<std::mutex> guard(lock_);
    // Adds 1 when a frame number was read and 0 when the result is negative. A picture without the
    // pattern still wakes the waiter, which then checks its count again and goes on waiting.
    pattern_pictures_ += number >= 0;
    arrived_.notify_all();
  }
  bool WaitFor(int count) {
    std::unique_lock<std::mutex> guard(lock_);
    return arrived_.wait_for(guard, std::chrono::seconds(10),
                             [&] { return pattern_pictures_ >= count; });
  }

private:
  std::mutex lock_;
  std::condition_variable arrived_;
  int pattern_pictures_ = 0;
};

// The camera manager over the process's video engine lists a virtual camera and, once it is
// started, previews its pictures towards the page.
TEST(ProcessVideoTest, CameraManagerListsAVirtualCameraAndPreviewsIt) {
  // Set before the engine and the camera manager are built, so the virtual camera is there when
  // they list devices.
  setenv(video_source::kVideoDevicesVariable, "pattern,id=process-cam,name=Process Camera", 1);
  talk_base::AutoThread network;
  EngineComponents &components = ProcessEngineComponents();
  std::unique_ptr<webrtc::VideoEngine> engine = components.create_video_engine(nullptr, &network);
  ASSERT_NE(engine, nullptr);
  std::unique_ptr<voip::ViEWrap> holder = components.create_vie_wrap(engine.get());
  ASSERT_TRUE(holder->Init(nullptr));
  PreviewCounter observer;
  std::unique_ptr<CameraMgr> cameras = components.create_camera_mgr(engine.get(), &observer);
  ASSERT_NE(cameras, nullptr);
  std::string camera;
  // The machine may have cameras of its own, so the virtual one is found by name and not by index.
  // The loop runs to the end of the list: with a duplicate name the last one would be selected.
  for (unsigned index = 0; index < cameras->GetDeviceCount(); ++index) {
    std::string name, id;
    if (cameras->GetDevice(index, &name, &id) && name == "Process Camera")
      camera = id;
  }
  ASSERT_FALSE(camera.empty()) << "the virtual camera is not listed";
  ASSERT_TRUE(cameras->SelectDevice(camera));
  ASSERT_TRUE(cameras->StartCamera(false));
  // Three pictures show that the preview keeps running and did not deliver just one.
  EXPECT_TRUE(observer.WaitFor(3));
  cameras->StopCamera();
  cameras.reset();
  holder.reset();
  engine.reset();
  // Keeps the virtual camera out of tests that run later in the same process.
  unsetenv(video_source::kVideoDevicesVariable);
}

// The gateway credentials are deployment settings: a telephone transport exists only once all
// four are set.
TEST_F(ProcessTransportTest, TelephoneTransportNeedsTheGatewaySettings) {
  // The last two cases differ in a single setting, the RTCP password, which shows that three of
  // the four are not enough.
  struct Case {
    const char *settings;
    bool created;
  } cases[] = {
      {"", false},
      {R"({"transport.pstn_rtp_user": "ab12345678901234", "transport.pstn_rtp_password": "Pass",
           "transport.pstn_rtcp_user": "cb12345678901234"})",
       false},
      {R"({"transport.pstn_rtp_user": "ab12345678901234", "transport.pstn_rtp_password": "Pass",
           "transport.pstn_rtcp_user": "cb12345678901234", "transport.pstn_rtcp_password": "PASS"})",
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.settings);
    // Without the reset, settings from the previous case would still be in force and could
    // complete an incomplete set.
    config::Config::Instance().ResetForTesting();
    ASSERT_TRUE(config::Config::Instance().Parse(c.settings));
    CodecSettings codecs;
    auto manager = MakeManager(&codecs);
    EXPECT_EQ(manager->CreateTransport("+15550100", &observer_, 1, true, false, no_servers_, false),
              c.created);
    // Runs for the refused cases as well, so destroying a transport that was not created has to be
    // harmless.
    manager->DestroyTransport("+15550100");
  }
}

// The codec record that the codec manager filled is what the peer reads of our codecs.
TEST_F(ProcessTransportTest, DescriptionAnnouncesTheCodecManagersRecord) {
  CodecSettings codecs;
  codecs.audio = {"opus", "pcma"};
  codecs.video = {"h264"};
  codecs.width = 640;
  codecs.height = 480;
  codecs.fps = 25;
  // A negative value, read back as a signed integer below, shows that the sign survives the JSON.
  codecs.cmpl = -3;
  auto manager = MakeManager(&codecs);
  ASSERT_TRUE(manager->CreateTransport("alice@example.org", &observer_, 1, false, false,
                                       no_servers_, false));
  Json::Value description;
  ASSERT_TRUE(
      Json::Reader().parse(manager->GetLocalDescription("alice@example.org", true), description));
  // The positions are compared as well as the names: the order of the record's list is kept in the
  // description.
  EXPECT_EQ(description["audio"]["codecs"][0].asString(), "opus");
  EXPECT_EQ(description["audio"]["codecs"][1].asString(), "pcma");
  EXPECT_EQ(description["video"]["codecs"][0].asString(), "h264");
  EXPECT_EQ(description["video"]["cap"]["width"].asUInt(), 640u);
  EXPECT_EQ(description["video"]["cap"]["cmpl"].asInt(), -3);
  manager->DestroyTransport("alice@example.org");
}

class QuietSoundObserver : public SoundMgrObserver {
public:
  void OnSpeakerphoneChanged(bool) override {}
};

// The shipped sound manager converts a 16 kHz sound file to the 48 kHz playout with the real
// resampler: the tone keeps its pitch and the sound its length.
TEST(ProcessSoundTest, SixteenKilohertzSoundPlaysAtFortyEightKilohertz) {
  constexpr int kPlayoutRate = 48000;
  // 480 samples, 10 ms at the playout rate.
  constexpr int kBlock = kPlayoutRate / 100;
  talk_base::TempFolder folder;
  // 4800 samples at 16000 Hz last 300 ms, which become 14400 samples at 48000 Hz.
  ASSERT_TRUE(folder.WriteFile("connected.wav", ToneWav(1000, 16000, 1, 4800)));
  talk_base::AutoThread thread;
  QuietSoundObserver observer;
  testing::NiceMock<MockVoEWrap> voe;
  webrtc::VoEMediaProcess *mixer = nullptr;
  ON_CALL(voe, StartPlayout()).WillByDefault(testing::Return(true));
  // Captures the mixer that the sound manager registers, so the test can call it in place of a
  // playout device. The default has to be set before the manager is created, because `mixer` is
  // checked right after creation.
  ON_CALL(voe, RegisterExternalMediaProcessing(testing::_, testing::_, testing::_))
      .WillByDefault([&](int, webrtc::ProcessingTypes, webrtc::VoEMediaProcess *process) {
        mixer = process;
        return true;
      });
  std::unique_ptr<SoundMgr> sounds =
      ProcessEngineComponents().create_sound_mgr(&observer, &voe, &thread);
  ASSERT_TRUE(sounds);
  ASSERT_TRUE(mixer);
  ASSERT_TRUE(sounds->SetSoundFile(SoundEvent(4), folder.path() + "connected.wav", {}));
  sounds->SetPeerSoundState("peer", SoundEvent(4));

  std::vector<int16_t> played;
  // 60 blocks are 600 ms, twice the length of the sound, so its end falls inside the recording.
  for (int i = 0; i < 60; ++i) {
    // Starts from silence, so whatever is found in the block afterwards was put there by the
    // mixer.
    std::vector<int16_t> block(kBlock, 0);
    mixer->Process(-1, webrtc::kPlaybackAllChannelsMixed, block.data(), kBlock, kPlayoutRate,
                   false);
    played.insert(played.end(), block.begin(), block.end());
    // Runs the messages that are due, and repeats while another is due at once, so work the
    // manager posted is done before the next block.
    while (thread.ProcessMessages(0) && thread.GetDelay() == 0) {
    }
  }
  // These start values are crossed on purpose: if no sample is loud enough, `first` stays at the
  // end and `last` at 0, and the ASSERT_LT below fails.
  size_t first = played.size(), last = 0;
  for (size_t i = 0; i < played.size(); ++i) {
    if (std::abs(played[i]) > 500) {
      first = std::min(first, i);
      last = i;
    }
  }
  ASSERT_LT(first, last);
  // 300 ms of sound.
  EXPECT_NEAR(14400.0, static_cast<double>(last - first), 2 * kBlock);
  // 12000 samples, or 250 ms, that leave out the start and end of the sound, where the resampler's
  // edges would disturb pitch and level.
  const std::vector<int16_t> middle(played.begin() + first + 1000, played.begin() + first + 13000);
  EXPECT_NEAR(1000.0, DominantFrequency(middle, kPlayoutRate), 5);
  // A sine with peak 8000 has an RMS of about 5657, so this checks that conversion and mixing
  // leave the level alone.
  EXPECT_NEAR(8000 / std::sqrt(2.0), Rms(middle), 400);
}

// Keeps the two kinds of report that the tests examine. A video report is stored as text, such as
// "alice on" or "alice off", so a whole sequence can be compared at once.
class SilentLayoutObserver : public layout::LayoutMgrObserver {
public:
  void OnMouseTap(void *, const std::string &, voip2::MouseTap, voip2::ViewArea) override {}
  void OnButtonPressed(void *, const std::string &, voip::ButtonType) override {}
  void OnFrameProportion(void *, float proportion) override { proportions.push_back(proportion); }
  void OnPeerVideoInWindow(void *, const std::string &name, bool shown) override {
    videos.push_back(name + (shown ? " on" : " off"));
  }
  void OnWindowGeometry(void *, float, float) override {}
  void OnWindowValue(void *, float) override {}
  std::vector<float> proportions;
  std::vector<std::string> videos;
};

// The length of the list tells how many frames arrived, and the widths tell which ones.
class CountingSink : public webrtc::ViEFrameCallback {
public:
  void DeliverFrame(const webrtc::VideoFrame &frame) override { widths.push_back(frame.width); }
  std::vector<uint32_t> widths;
};

// The engine's layout manager routes each peer's frames to the tiles its windows register, and
// takes the engine's peer and window operations for views it has no window for.
TEST(ProcessLayoutManager, RoutesFramesToTheRegisteredTiles) {
  SilentLayoutObserver observer;
  auto manager = ProcessEngineComponents().create_layout_manager(&observer, nullptr, true);
  ASSERT_TRUE(manager);
  // The manager object also implements the interface through which windows register their tiles.
  // The cast gives null if it does not, which the next line catches.
  auto *window_side = dynamic_cast<webrtc::RenderWindowObserver *>(manager.get());
  ASSERT_TRUE(window_side);
  CountingSink tile;
  ASSERT_TRUE(window_side->AddFrameSink("alice", &tile));
  webrtc::VideoFrame frame;
  frame.width = 32;
  manager->OnFrame("alice", frame);
  // No tile is registered for this peer, so the frame must not reach alice's.
  manager->OnFrame("bob", frame);
  manager->AddPeer("alice", true, 0, nullptr);
  // Here the address of `frame` is merely a view handle that no window was made for.
  manager->SetWindowText(&frame, "no window");
  manager->RemovePeer("alice", 128, true);
  // Succeeds after RemovePeer(), which shows that removing a peer leaves the tile registrations of
  // the windows in place.
  EXPECT_TRUE(window_side->RemoveFrameSink("alice", &tile));
  manager->OnFrame("alice", frame);
  // Exactly one delivery: neither bob's frame nor the one sent after the tile was removed may add
  // an entry.
  EXPECT_EQ(tile.widths, std::vector<uint32_t>{32});
}

// The maker is passed as a plain function pointer and cannot capture anything, so it leaves the
// latest module here. The pointer does not own the module.
webrtc::FakeRenderModule *made_module = nullptr;

webrtc::VideoRenderModule *MakeFakeModule(void *, void *, void *,
                                          webrtc::CriticalSectionWrapper *) {
  made_module = new webrtc::FakeRenderModule;
  return made_module;
}

webrtc::VideoFrame Picture(int32_t type, uint32_t width, uint32_t height) {
  webrtc::VideoFrame frame(type);
  // Four bytes per pixel suit ARGB and are more than enough for I420, which needs one and a half:
  // 320x180 gets 230400 bytes and uses 86400. The pixels are not filled in.
  const uint32_t bytes = width * height * 4;
  frame.VerifyAndAllocate(bytes);
  frame.SetLength(bytes);
  frame.width = width;
  frame.height = height;
  return frame;
}

// With the process's render modules, the engine's layout manager makes a real window for a view:
// the peer's tile shows its frames, the background picture fills the window, the window's aspect
// and the peer's video reach the engine's observer, and removing the view's window takes its
// module away.
TEST(ProcessLayoutManager, MakesRealWindowsOverTheProcessRenderModules) {
  // Installed before AddWindow(), which is where the module gets made.
  webrtc::SetProcessRenderModuleMaker(&MakeFakeModule);
  SilentLayoutObserver observer;
  auto manager = ProcessEngineComponents().create_layout_manager(&observer, nullptr, false);
  int view = 0;
  // Modules are counted relative to this value, so others that are still alive do not disturb the
  // checks.
  const int live = webrtc::FakeRenderModule::Live();
  manager->AddWindow(&view, layout::WindowSettings());
  ASSERT_EQ(webrtc::FakeRenderModule::Live(), live + 1);
  // Usable until RemoveWindow() below, which destroys the module.
  webrtc::FakeRenderModule *module = made_module;
  manager->AddPeer("alice", true, 0, nullptr);
  manager->SetPeerVideoSize("alice", true, true);
  manager->SetPeerState("alice", 7);
  manager->SetWindowImage(&view, Picture(webrtc::kVideoARGB, 8, 6));
  manager->OnFrame("alice", Picture(webrtc::kVideoI420, 320, 180));
  module->Compose();
  std::vector<std::string> drawn;
  for (const webrtc::FakeDrawn &entry : module->Compose())
    drawn.push_back(entry.name);
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "alice"), drawn.end());
  EXPECT_EQ(drawn.back(), "@background");
  EXPECT_EQ(observer.videos, std::vector<std::string>{"alice on"});
  ASSERT_FALSE(observer.proportions.empty());
  // About 1.778, the shape of the peer's picture; the 8x6 background would have given 1.333.
  EXPECT_NEAR(observer.proportions.back(), 320.f / 180.f, 1e-5);
  manager->RemoveWindow(&view);
  EXPECT_EQ(webrtc::FakeRenderModule::Live(), live);
  webrtc::SetProcessRenderModuleMaker(nullptr);
}

// The statistics sink of the shipped set keeps its records in "vplog.dat" of the data folder,
// readable by its owner only, and takes its server list from the settings.
TEST(ProcessCallStat, SinkRecordsCallsIntoTheBackupFile) {
  talk_base::TempFolder folder;
  const EngineComponents &components = ProcessEngineComponents();
  ASSERT_TRUE(components.call_stat && components.destroy_call_stat);
  voip::call_stat::CallStatInt *stat = components.call_stat();
  ASSERT_NE(stat, nullptr);
  // Until the publisher is enabled the sink has nowhere to keep records, and a new call gets the
  // no-call id.
  EXPECT_EQ(stat->CreateOutgoingCall("bob"), voip::call_stat::CallStatInt::kNoCall);
  stat->EnablePublisher(true, "tag", folder.path(), "");
  const int call = stat->CreateOutgoingCall("bob");
  EXPECT_GT(call, 0);
  stat->OnCallEnded(call, 128);
  // Ends the sink before the file is examined, so nothing is still writing to it. `stat` must not
  // be used after this.
  components.destroy_call_stat();
  // The local pointer named `stat` hides the system type and function, hence `struct stat` here
  // and `::stat` in the next line.
  struct stat info {};
  ASSERT_EQ(::stat((folder.path() + "vplog.dat").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_NE(folder.ReadFile("vplog.dat").find("bob"), std::string::npos);
}

// The shipped transport manager reports to the sink of the engine that makes it.
class CountingStat : public NiceMock<MockCallStat> {
public:
  void ReportStunServer(int, const std::string &) override { ++stun_reports; }
  // Atomic, so the count stays right whichever thread a report comes from.
  std::atomic<int> stun_reports{0};
};

// The getter hands out the address of a local sink, which is declared before the manager and so
// outlives it. The cast makes the lambda return the interface type that the getter needs.
TEST_F(ProcessTransportTest, ReportsGoToTheEnginesSink) {
  CountingStat stat;
  CodecSettings codecs;
  auto manager =
      ProcessEngineComponents().create_transport_mgr(&observer_, &engine_thread_, &codecs, [&stat] {
        return static_cast<voip::call_stat::CallStatInt *>(&stat);
      });
  ASSERT_TRUE(manager->CreateTransport("bob", &observer_, 7, false, false, no_servers_, false));
  manager->DestroyTransport("bob");
  EXPECT_GE(stat.stun_reports, 1);
}

// The shipped histograms hand both histograms of a peer's frames to the sink they are given.
TEST(ProcessFrameHistogram, ReportsToTheGivenSink) {
  // Time stands still unless the test advances it, so the gap between the two frames is exactly 40
  // ms.
  talk_base::ScopedFakeClock clock;
  NiceMock<MockCallStat> stat;
  ASSERT_TRUE(ProcessEngineComponents().create_frame_histogram);
  auto histogram = ProcessEngineComponents().create_frame_histogram(
      &stat, "bob", 0, 7, "v.Rx.FrameDelta", "v.Rx.FrameSize");
  // Both expectations are set before the histogram starts, and are verified when `stat` is
  // destroyed at the end of the test, after the histogram.
  EXPECT_CALL(stat, AddHistogram(7, "v.Rx.FrameDelta", _, _, _));
  // A size is packed with the width in the upper 16 bits: 640 and 480 give 41943520. Two frames of
  // that size fill one bucket with a count of 2.
  EXPECT_CALL(stat, AddHistogram(7, "v.Rx.FrameSize", std::vector<int>{(640 << 16) | 480},
                                 std::vector<int>{2}, _));
  histogram->Start();
  histogram->Add(640, 480);
  clock.AdvanceTimeMillis(40);
  histogram->Add(640, 480);
  histogram->Report(true);
}

} // namespace
} // namespace voip2
