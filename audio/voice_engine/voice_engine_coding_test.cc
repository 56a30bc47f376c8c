// The engine's send path on the shipped modules: the tone from the microphone file goes through
// the real resampler and coding module of the built-in factory (doubles stand in only for the
// modules it does not make yet), and ffmpeg decodes the payloads the channel sends.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "audio/codecs/peer_files.h"
#include "audio/coding/audio_codec_table.h"
#include "audio/voice_engine/built_in_media_modules.h"
#include "audio/voice_engine/test_media_modules.h"
#include "audio/voice_engine/voe_base.h"
#include "audio/voice_engine/voe_codec.h"
#include "audio/voice_engine/voe_errors.h"
#include "audio/voice_engine/voe_hardware.h"
#include "audio/voice_engine/voice_engine.h"
#include "testing/ffmpeg_tool.h"
#include "testing/temp_folder.h"
#include "testing/wav_file.h"

namespace webrtc {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The built-in factory's module wherever it makes one, else the test double.
class BuiltInFirstModules : public test::TestMediaModules {
public:
  BuiltInFirstModules() { VoiceEngine::SetDefaultMediaModules(this); }
  ~BuiltInFirstModules() override { VoiceEngine::SetDefaultMediaModules(nullptr); }

  std::unique_ptr<AudioProcessing> CreateAudioProcessing(int id) override {
    auto module = built_in().CreateAudioProcessing(id);
    return module ? std::move(module) : TestMediaModules::CreateAudioProcessing(id);
  }
  std::unique_ptr<Resampler> CreateResampler() override { return built_in().CreateResampler(); }
  std::unique_ptr<RmsLevelEstimator> CreateRmsLevelEstimator() override {
    auto module = built_in().CreateRmsLevelEstimator();
    return module ? std::move(module) : TestMediaModules::CreateRmsLevelEstimator();
  }
  std::unique_ptr<AudioDecodingModule> CreateAudioDecodingModule(int id) override {
    auto module = built_in().CreateAudioDecodingModule(id);
    return module ? std::move(module) : TestMediaModules::CreateAudioDecodingModule(id);
  }
  std::unique_ptr<AudioCodingModule> CreateAudioCodingModule() override {
    return built_in().CreateAudioCodingModule();
  }
  std::unique_ptr<RtpRtcpMgr> CreateRtpRtcpMgr(talk_base::Thread *network) override {
    auto manager = built_in().CreateRtpRtcpMgr(network);
    return manager ? std::move(manager) : TestMediaModules::CreateRtpRtcpMgr(network);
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
    BuiltInFirstModules modules;
    VoiceEngine *engine = VoiceEngine::Create(nullptr, nullptr);
    ASSERT_NE(nullptr, engine);
    VoEBase *base = VoEBase::GetInterface(engine);
    VoECodec *codecs = VoECodec::GetInterface(engine);
    VoEHardware *hardware = VoEHardware::GetInterface(engine);
    ASSERT_EQ(0, hardware->SetAudioDeviceLayer(6));
    ASSERT_EQ(0, base->Init(false));
    ASSERT_EQ(0, base->SetMicrophoneInputFile(mic.c_str()));
    PayloadCollector far_end;
    const int channel = base->CreateChannel(&far_end);
    ASSERT_EQ(0, channel);
    ASSERT_EQ(0, codecs->SetSendCodec(codec, false));
    ASSERT_EQ(0, base->StartSend(channel));
    ASSERT_TRUE(far_end.WaitForPayloads(c.packets));
    ASSERT_EQ(0, base->StopSend(channel));
    ASSERT_EQ(0, base->DeleteChannel(channel));
    base->Release();
    codecs->Release();
    hardware->Release();
    EXPECT_TRUE(VoiceEngine::Delete(engine, false));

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
  BuiltInFirstModules modules;
  VoiceEngine *engine = VoiceEngine::Create(nullptr, nullptr);
  ASSERT_NE(nullptr, engine);
  VoEBase *base = VoEBase::GetInterface(engine);
  VoECodec *codecs = VoECodec::GetInterface(engine);
  VoEHardware *hardware = VoEHardware::GetInterface(engine);
  ASSERT_EQ(0, hardware->SetAudioDeviceLayer(6));
  ASSERT_EQ(0, base->Init(false));
  PayloadCollector far_end;
  ASSERT_EQ(0, base->CreateChannel(&far_end));
  for (int row : {0, 11}) {
    EXPECT_EQ(-1, codecs->SetSendCodec(CodecRow(row)->codec, false)) << row;
    EXPECT_EQ(VE_CANNOT_SET_SEND_CODEC, base->LastError()) << row;
  }
  EXPECT_EQ(0, codecs->SetSendCodec(CodecRow(12)->codec, false));
  ASSERT_EQ(0, base->DeleteChannel(0));
  base->Release();
  codecs->Release();
  hardware->Release();
  EXPECT_TRUE(VoiceEngine::Delete(engine, false));
}

} // namespace
} // namespace webrtc
