// The engine's send and receive paths on the shipped modules: the tone from the microphone file
// goes through the real resampler and coding module of the built-in factory (doubles stand in
// only for the modules it does not make yet), and ffmpeg decodes the payloads the channel sends;
// received RTP packets play through the real RTP module (on the engine's network thread), the real
// decoding module and the mixers to the playout file.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "audio/codecs/g711.h"
#include "audio/codecs/opus_interface.h"
#include "audio/codecs/peer_files.h"
#include "audio/coding/audio_codec_table.h"
#include "audio/voice_engine/built_in_media_modules.h"
#include "audio/voice_engine/voe_audio_processing.h"
#include "audio/voice_engine/voe_base.h"
#include "audio/voice_engine/voe_codec.h"
#include "audio/voice_engine/voe_dtmf.h"
#include "audio/voice_engine/voe_errors.h"
#include "audio/voice_engine/voe_external_media.h"
#include "audio/voice_engine/voe_hardware.h"
#include "audio/voice_engine/voe_media_process.h"
#include "audio/voice_engine/voe_rtp_rtcp.h"
#include "audio/voice_engine/voice_engine.h"
#include "base/thread.h"
#include "rtp_rtcp/rtp_packet_builder.h"
#include "testing/fake_media_modules.h"
#include "testing/ffmpeg_tool.h"
#include "testing/playout_block_counter.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"
#include "testing/wav_file.h"

namespace webrtc {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The built-in factory's module wherever it makes one, else the test double.
class BuiltInFirstModules : public test::FakeMediaModules {
public:
  BuiltInFirstModules() { VoiceEngine::SetDefaultMediaModules(this); }
  ~BuiltInFirstModules() override { VoiceEngine::SetDefaultMediaModules(nullptr); }

  std::unique_ptr<AudioProcessing> CreateAudioProcessing(int id) override {
    auto module = built_in().CreateAudioProcessing(id);
    return module ? std::move(module) : FakeMediaModules::CreateAudioProcessing(id);
  }
  std::unique_ptr<Resampler> CreateResampler() override { return built_in().CreateResampler(); }
  std::unique_ptr<RmsLevelEstimator> CreateRmsLevelEstimator() override {
    auto module = built_in().CreateRmsLevelEstimator();
    return module ? std::move(module) : FakeMediaModules::CreateRmsLevelEstimator();
  }
  std::unique_ptr<AudioDecodingModule> CreateAudioDecodingModule(int id) override {
    auto module = built_in().CreateAudioDecodingModule(id);
    return module ? std::move(module) : FakeMediaModules::CreateAudioDecodingModule(id);
  }
  std::unique_ptr<AudioCodingModule> CreateAudioCodingModule() override {
    return built_in().CreateAudioCodingModule();
  }
  std::unique_ptr<RtpRtcpMgr> CreateRtpRtcpMgr(talk_base::Thread *network) override {
    auto manager = built_in().CreateRtpRtcpMgr(network);
    return manager ? std::move(manager) : FakeMediaModules::CreateRtpRtcpMgr(network);
  }

private:
  static voe::BuiltInMediaModules &built_in() { return voe::BuiltInMediaModules::Process(); }
};

// The far end: keeps the payload of every RTP packet (12-byte fixed header) and its timestamp.
class PayloadCollector : public VoiceChannelObserver {
public:
  struct Payload {
    std::string bytes;
    int payload_type;
    uint32_t timestamp;
  };

  void OnVoiceEvent(unsigned char, int, const char *, unsigned) override {}
  int SendRtcpPacket(int, const void *, int length) override { return length; }
  int SendRtpPacket(int, const void *data, int length) override {
    constexpr int kHeaderBytes = 12;
    const auto *bytes = static_cast<const uint8_t *>(data);
    std::lock_guard<std::mutex> lock(mutex_);
    if (length <= kHeaderBytes || (bytes[0] & 0xC0) != 0x80)
      return -1;
    const uint32_t timestamp = static_cast<uint32_t>(bytes[4]) << 24 |
                               static_cast<uint32_t>(bytes[5]) << 16 |
                               static_cast<uint32_t>(bytes[6]) << 8 | bytes[7];
    payloads_.push_back({std::string(reinterpret_cast<const char *>(bytes) + kHeaderBytes,
                                     static_cast<size_t>(length - kHeaderBytes)),
                         bytes[1] & 0x7F, timestamp});
    changed_.notify_all();
    return length;
  }
  bool WaitForPayloads(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20),
                             [&] { return payloads_.size() >= count; });
  }
  std::vector<Payload> payloads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return payloads_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Payload> payloads_;
};

// The engine of the built-in modules on the dummy device layer (its microphone and speaker are
// files), initialised, with the sub-interfaces the tests use; Close (or the end of the scope)
// releases them and deletes it.
class DummyDeviceEngine {
public:
  // `network` may be null.
  void Start(talk_base::Thread *network) {
    engine_ = VoiceEngine::Create(network, nullptr);
    ASSERT_NE(nullptr, engine_);
    base = VoEBase::GetInterface(engine_);
    codecs = VoECodec::GetInterface(engine_);
    hardware = VoEHardware::GetInterface(engine_);
    processing = VoEAudioProcessing::GetInterface(engine_);
    rtp = VoERTP_RTCP::GetInterface(engine_);
    dtmf = VoEDtmf::GetInterface(engine_);
    media = VoEExternalMedia::GetInterface(engine_);
    ASSERT_EQ(0, hardware->SetAudioDeviceLayer(6));
    ASSERT_EQ(0, base->Init(false));
  }
  void Close() {
    if (engine_ == nullptr)
      return;
    base->Release();
    codecs->Release();
    hardware->Release();
    processing->Release();
    rtp->Release();
    dtmf->Release();
    media->Release();
    EXPECT_TRUE(VoiceEngine::Delete(engine_, false));
    engine_ = nullptr;
  }
  ~DummyDeviceEngine() { Close(); }

  VoEBase *base = nullptr;
  VoECodec *codecs = nullptr;
  VoEHardware *hardware = nullptr;
  VoEAudioProcessing *processing = nullptr;
  VoERTP_RTCP *rtp = nullptr;
  VoEDtmf *dtmf = nullptr;
  VoEExternalMedia *media = nullptr;

private:
  BuiltInFirstModules modules_;
  VoiceEngine *engine_ = nullptr;
};

double ToneAmplitude(const std::vector<int16_t> &samples, int rate, double frequency) {
  const size_t begin = samples.size() / 4, end = 3 * samples.size() / 4;
  double s = 0, c = 0;
  for (size_t n = begin; n < end; ++n) {
    s += samples[n] * std::sin(2 * kPi * frequency * n / rate);
    c += samples[n] * std::cos(2 * kPi * frequency * n / rate);
  }
  return 2 * std::hypot(s, c) / static_cast<double>(end - begin);
}

TEST(VoiceEngineCodingTest, MicrophoneToneIsSentThroughTheRealCoder) {
  if (!testing_media::FfmpegAvailable())
    GTEST_SKIP() << "ffmpeg is not installed (package ffmpeg)";
  struct Case {
    int row;
    size_t packets;
  };
  const Case cases[] = {{7, 60}, {15, 60}};
  talk_base::TempFolder folder;
  const std::string mic = folder.path() + "mic.wav";
  ASSERT_TRUE(testing_media::WriteToneWav(mic, 16000, 1, 1000, 8000, 5000));
  for (const Case &c : cases) {
    const CodecDescription &codec = CodecRow(c.row)->codec;
    SCOPED_TRACE(codec.plname);
    DummyDeviceEngine voe;
    ASSERT_NO_FATAL_FAILURE(voe.Start(nullptr));
    // The gain control the engine starts with would lift the tone; this measures the coder.
    ASSERT_EQ(0, voe.processing->_SetAgcStatus(false, 0));
    ASSERT_EQ(0, voe.base->SetMicrophoneInputFile(mic.c_str()));
    PayloadCollector far_end;
    const int channel = voe.base->CreateChannel(&far_end);
    ASSERT_EQ(0, channel);
    ASSERT_EQ(0, voe.codecs->SetSendCodec(codec, false));
    ASSERT_EQ(0, voe.base->StartSend(channel));
    ASSERT_TRUE(far_end.WaitForPayloads(c.packets));
    ASSERT_EQ(0, voe.base->StopSend(channel));
    ASSERT_EQ(0, voe.base->DeleteChannel(channel));
    voe.Close();

    const std::vector<PayloadCollector::Payload> sent = far_end.payloads();
    std::string stream;
    std::vector<peer_files::OggPacket> ogg;
    int64_t granule = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(codec.pltype, sent[i].payload_type) << i;
      if (i > 0) {
        EXPECT_EQ(static_cast<uint32_t>(codec.pacsize), sent[i].timestamp - sent[i - 1].timestamp)
            << i;
      }
      stream += sent[i].bytes;
      granule += codec.pacsize * 48000 / codec.plfreq;
      ogg.push_back({sent[i].bytes, granule});
    }
    const bool opus = c.row == 15;
    const std::string file = folder.path() + (opus ? "sent.opus" : "sent.ulaw");
    ASSERT_TRUE(folder.WriteFile(opus ? "sent.opus" : "sent.ulaw",
                                 opus ? peer_files::OggOpusFile(1, codec.plfreq, ogg) : stream));
    ASSERT_TRUE(testing_media::RunFfmpeg(std::string(opus ? "" : "-f mulaw -ar 8000 -ac 1") +
                                         " -i '" + file + "' -f s16le -c:a pcm_s16le '" + file +
                                         ".s16'"));
    const std::vector<int16_t> decoded =
        peer_files::FromS16Le(folder.ReadFile(opus ? "sent.opus.s16" : "sent.ulaw.s16"));
    const int rate = opus ? 48000 : 8000;
    ASSERT_GT(decoded.size(), static_cast<size_t>(rate));
    EXPECT_NEAR(8000, ToneAmplitude(decoded, rate, 1000), 8000 * 0.2);
    EXPECT_LT(ToneAmplitude(decoded, rate, 700), 800);
  }
}

// The rows whose codec this build lacks are valid descriptions, yet the real coder has no
// wrapper for them: the engine refuses them as send codecs.
TEST(VoiceEngineCodingTest, UnbuiltRowsAreRefusedAsSendCodecs) {
  DummyDeviceEngine voe;
  ASSERT_NO_FATAL_FAILURE(voe.Start(nullptr));
  PayloadCollector far_end;
  ASSERT_EQ(0, voe.base->CreateChannel(&far_end));
  // iSAC is the row left unbuilt.
  EXPECT_EQ(-1, voe.codecs->SetSendCodec(CodecRow(0)->codec, false));
  EXPECT_EQ(VE_CANNOT_SET_SEND_CODEC, voe.base->LastError());
  for (int row : {11, 12})
    EXPECT_EQ(0, voe.codecs->SetSendCodec(CodecRow(row)->codec, false)) << row;
  ASSERT_EQ(0, voe.base->DeleteChannel(0));
  voe.Close();
}

// One side of a call between two channels of the engine: what its channel sends waits here for
// the test to hand it to the other channel; what its channel hears of the peer is kept.
class CallSide : public VoiceChannelObserver {
public:
  struct Packet {
    bool rtcp;
    std::vector<uint8_t> bytes;
  };
  struct Event {
    int code;
    int value;
    std::string data;
  };

  void OnVoiceEvent(unsigned char code, int value, const char *data, unsigned size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({code, value, data ? std::string(data, size) : std::string()});
  }
  int SendRtpPacket(int, const void *data, int length) override {
    return Keep(false, data, length);
  }
  int SendRtcpPacket(int, const void *data, int length) override {
    return Keep(true, data, length);
  }
  std::vector<Packet> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(packets_);
  }
  std::vector<Event> events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

private:
  int Keep(bool rtcp, const void *data, int length) {
    const auto *bytes = static_cast<const uint8_t *>(data);
    std::lock_guard<std::mutex> lock(mutex_);
    packets_.push_back({rtcp, std::vector<uint8_t>(bytes, bytes + length)});
    return length;
  }
  std::mutex mutex_;
  std::vector<Packet> packets_;
  std::vector<Event> events_;
};

// Two channels of the engine made through the registered factory call each other over the real
// RTP modules: RTP both ways, sender and receiver reports, a telephone event, and a peer's APP
// packet reaching the channel's owner with its subtype, name and data.
TEST(VoiceEngineCallTest, TwoChannelsCallEachOtherThroughTheRealRtpModule) {
  talk_base::TempFolder folder;
  const std::string mic = folder.path() + "mic.wav";
  ASSERT_TRUE(testing_media::WriteToneWav(mic, 16000, 1, 1000, 8000, 8000));
  talk_base::Thread network;
  ASSERT_TRUE(network.Start());
  DummyDeviceEngine voe;
  ASSERT_NO_FATAL_FAILURE(voe.Start(&network));
  ASSERT_EQ(0, voe.base->SetMicrophoneInputFile(mic.c_str()));
  CallSide side_a, side_b;
  const int a = voe.base->CreateChannel(&side_a);
  const int b = voe.base->CreateChannel(&side_b);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_EQ(0, voe.codecs->SetSendCodec(CodecRow(7)->codec, false)); // PCMU
  ASSERT_EQ(0, voe.base->StartSend(a));
  ASSERT_EQ(0, voe.base->StartSend(b));

  struct Heard {
    int rtp = 0;
    int events = 0; // RFC 4733 packets
    bool sender_report = false;
  } at_a, at_b;
  auto relay = [&](CallSide &from, int to, Heard &heard) {
    for (const CallSide::Packet &packet : from.Take()) {
      const unsigned length = static_cast<unsigned>(packet.bytes.size());
      if (packet.rtcp) {
        EXPECT_EQ(0, voe.rtp->ReceivedRTCPPacket(to, packet.bytes.data(), length));
        heard.sender_report |= packet.bytes.size() > 1 && packet.bytes[1] == 200;
      } else {
        EXPECT_EQ(0, voe.rtp->ReceivedRTPPacket(to, packet.bytes.data(), length));
        ++heard.rtp;
        heard.events += packet.bytes.size() > 1 && (packet.bytes[1] & 0x7F) == 97;
      }
    }
  };
  bool event_sent = false;
  talk_base::WaitUntil(
      [&] {
        relay(side_a, b, at_b);
        relay(side_b, a, at_a);
        if (!event_sent && at_b.rtp > 10)
          event_sent = voe.dtmf->SendTelephoneEvent(a, 5, 100, 10) == 0;
        return at_a.rtp > 100 && at_b.rtp > 100 && at_a.sender_report && at_b.sender_report &&
               at_b.events > 0;
      },
      8000);
  EXPECT_GT(at_a.rtp, 100);
  EXPECT_GT(at_b.rtp, 100);
  EXPECT_TRUE(at_a.sender_report);
  EXPECT_TRUE(at_b.sender_report);
  EXPECT_TRUE(event_sent);
  EXPECT_GT(at_b.events, 0) << "the telephone event went as RFC 4733 packets";
  BwEstimatorStatisticReport report;
  voe.rtp->GetRtpStatistics(a, report);
  EXPECT_GT(report.send_rate.mean, 0) << "64 kbit/s of PCMU and headers";
  EXPECT_LE(report.minimum_rtt_ms, report.maximum_rtt_ms);

  // The peer's APP packet (subtype 5, name "BYE ", four data bytes) reaches B's owner.
  const uint8_t app[] = {0x85, 204, 0,   3,   0x12, 0x34, 0x56, 0x78,
                         'B',  'Y', 'E', ' ', 'd',  'a',  't',  'a'};
  ASSERT_EQ(0, voe.rtp->ReceivedRTCPPacket(b, app, sizeof(app)));
  bool heard_app = false;
  for (const CallSide::Event &event : side_b.events()) {
    if (event.code == 5 && event.value == 0x20455942 && event.data == "data")
      heard_app = true;
  }
  EXPECT_TRUE(heard_app);

  ASSERT_EQ(0, voe.base->StopSend(a));
  ASSERT_EQ(0, voe.base->StopSend(b));
  ASSERT_EQ(0, voe.base->DeleteChannel(a));
  ASSERT_EQ(0, voe.base->DeleteChannel(b));
  voe.Close();
  network.Stop();
}

TEST(VoiceEngineReceiveTest, RtpPacketsPlayThroughTheRealDecodingModule) {
  struct Case {
    int row;
    int packet_samples; // 20 ms at the codec's rate
  };
  const Case cases[] = {{7, 160}, {15, 320}}; // PCMU, opus at 16000 Hz
  constexpr int kPackets = 150;
  constexpr int kLostPacket = 80;
  constexpr int kPlayoutRate = 32000;
  talk_base::TempFolder folder;
  // The built-in RTP module runs on the engine's network thread.
  talk_base::Thread network;
  ASSERT_TRUE(network.Start());
  for (const Case &c : cases) {
    const CodecDescription &codec = CodecRow(c.row)->codec;
    SCOPED_TRACE(codec.plname);
    const bool opus = c.row == 15;
    OpusInst *encoder = nullptr;
    if (opus) {
      ASSERT_EQ(0, Opus_EncoderCreate(&encoder, codec.plfreq, 1, kOpusAudio));
    }
    const std::string speaker = folder.path() + codec.plname + ".wav";
    DummyDeviceEngine voe;
    ASSERT_NO_FATAL_FAILURE(voe.Start(&network));
    ASSERT_EQ(0, voe.base->StartPlayoutFileRecording(speaker.c_str()));
    PayloadCollector far_end;
    const int channel = voe.base->CreateChannel(&far_end);
    ASSERT_EQ(0, channel);
    test::PlayoutBlockCounter clock; // the mixed playout
    ASSERT_EQ(0, voe.media->RegisterExternalMediaProcessing(-1, 1, clock));
    ASSERT_EQ(0, voe.hardware->StartPlayout());
    for (int i = 0; i < kPackets; ++i) {
      // Two playout blocks per packet, kept about 100 ms ahead of the device.
      ASSERT_TRUE(clock.WaitForBlocks(2 * i - 10));
      std::vector<int16_t> tone(static_cast<size_t>(c.packet_samples));
      for (int n = 0; n < c.packet_samples; ++n)
        tone[static_cast<size_t>(n)] = static_cast<int16_t>(std::lround(
            8000 * std::sin(2 * kPi * 1000 * (i * c.packet_samples + n) / codec.plfreq)));
      uint8_t payload[1500];
      const int bytes =
          opus ? Opus_Encode(encoder, tone.data(), static_cast<int16_t>(c.packet_samples), 1000,
                             payload)
               : G711_EncodeU(tone.data(), static_cast<int16_t>(c.packet_samples), payload);
      ASSERT_GT(bytes, 0);
      if (i == kLostPacket)
        continue; // lost on the way
      RtpPacketSpec spec;
      spec.payload_type = static_cast<uint8_t>(codec.pltype);
      spec.sequence_number = static_cast<uint16_t>(65500 + i);
      spec.timestamp = 0xFFFF0000u + static_cast<uint32_t>(i * c.packet_samples);
      spec.ssrc = 0x12345678;
      spec.payload.assign(payload, payload + bytes);
      const std::vector<uint8_t> packet = BuildRtpPacket(spec);
      ASSERT_EQ(0, voe.rtp->ReceivedRTPPacket(channel, packet.data(),
                                              static_cast<unsigned>(packet.size())));
    }
    ASSERT_TRUE(clock.WaitForBlocks(2 * kPackets + 30));
    ASSERT_EQ(0, voe.hardware->stopPlayout());
    ASSERT_EQ(0, voe.base->StopPlayoutFileRecording());
    ASSERT_EQ(0, voe.media->DeRegisterExternalMediaProcessing(-1, 1));
    ASSERT_EQ(0, voe.base->DeleteChannel(channel));
    voe.Close();
    if (encoder != nullptr)
      Opus_Free(encoder);

    testing_media::WavContent played;
    ASSERT_TRUE(testing_media::ReadWav(speaker, played));
    EXPECT_EQ(kPlayoutRate, played.sample_rate);
    ASSERT_GT(played.samples.size(), static_cast<size_t>(2 * kPlayoutRate));
    // The loudest two seconds hold the lost packet's place: the tone at its frequency and level,
    // and no step larger than the tone's own (no click where it was concealed).
    const std::vector<int16_t> heard =
        testing_media::LoudestWindow(played.samples, 2 * kPlayoutRate, kPlayoutRate / 4);
    EXPECT_EQ(1000, testing_media::DominantFrequency(heard, kPlayoutRate,
                                                     {250, 500, 1000, 1500, 2000, 3000}));
    EXPECT_NEAR(8000, ToneAmplitude(heard, kPlayoutRate, 1000), 8000 * 0.25);
    int largest_step = 0;
    for (size_t n = 1; n < heard.size(); ++n)
      largest_step = std::max(largest_step, std::abs(heard[n] - heard[n - 1]));
    const double tone_step = 8000 * 2 * kPi * 1000 / kPlayoutRate;
    EXPECT_LE(largest_step, 1.5 * tone_step);
  }
  network.Stop();
}

} // namespace
} // namespace webrtc
