// The engine's echo control on the shipped processing module: a virtual microphone hears a
// near-end tone and, 40 ms late, half of what the virtual speaker plays (a far-end tone put into
// the mixed playout). With echo cancellation switched on through the engine, the echo in the
// processed (sent) stream drops while the near-end tone keeps its level, and the engine's echo
// metrics and the call report's summary report it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "audio/coding/audio_codec_table.h"
#include "audio/voice_engine/built_in_media_modules.h"
#include "audio/voice_engine/voe_audio_processing.h"
#include "audio/voice_engine/voe_base.h"
#include "audio/voice_engine/voe_call_report.h"
#include "audio/voice_engine/voe_codec.h"
#include "audio/voice_engine/voe_external_media.h"
#include "audio/voice_engine/voe_hardware.h"
#include "audio/voice_engine/voice_engine.h"
#include "audio/voice_engine/voice_engine_impl.h"
#include "base/thread.h"
#include "testing/virtual_device_fixture.h"

namespace webrtc {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFarHz = 500, kNearHz = 1700;
constexpr int kFarAmplitude = 8000, kNearAmplitude = 3000;

// Writes the far-end tone over the mixed playout block, in bursts of 250 ms with pauses between
// them, as a talker's level varies (the canceller's metrics count active far-end periods only).
class FarEndTone : public VoEMediaProcess {
public:
  void Process(int, int, int16_t *samples, int length, int rate, bool stereo) override {
    const int channels = stereo ? 2 : 1;
    for (int i = 0; i < length; ++i, ++time_) {
      const bool talking = (time_ * 4 / rate) % 2 == 0;
      const double tone = kFarAmplitude * std::sin(2 * kPi * kFarHz * time_ / rate);
      for (int ch = 0; ch < channels; ++ch)
        samples[i * channels + ch] = static_cast<int16_t>(talking ? tone : 0);
    }
  }

private:
  long time_ = 0;
};

// Keeps the mono blocks of one point of the capture path.
class BlockRecorder : public VoEMediaProcess {
public:
  void Process(int, int, int16_t *samples, int length, int rate, bool stereo) override {
    std::lock_guard<std::mutex> lock(mutex_);
    rate_ = rate;
    const int channels = stereo ? 2 : 1;
    for (int i = 0; i < length; ++i)
      samples_.push_back(samples[i * channels]);
    ++blocks_;
    changed_.notify_all();
  }
  bool WaitForBlocks(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return blocks_ >= count; });
  }
  // The amplitude of a tone over the last second.
  double LastSecondAmplitude(double frequency) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t count = static_cast<size_t>(rate_);
    if (samples_.size() < count)
      return 0;
    double s = 0, c = 0;
    for (size_t n = 0; n < count; ++n) {
      const double sample = samples_[samples_.size() - count + n];
      s += sample * std::sin(2 * kPi * frequency * n / rate_);
      c += sample * std::cos(2 * kPi * frequency * n / rate_);
    }
    return 2 * std::hypot(s, c) / static_cast<double>(count);
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int16_t> samples_;
  int rate_ = 0;
  int blocks_ = 0;
};

class NoTransport : public VoiceChannelObserver {
public:
  void OnVoiceEvent(unsigned char, int, const char *, unsigned) override {}
  int SendRtpPacket(int, const void *, int length) override { return length; }
  int SendRtcpPacket(int, const void *, int length) override { return length; }
};

class VoiceEngineEchoTest : public test::VirtualDeviceTest {};

TEST_F(VoiceEngineEchoTest, EchoCancellationRemovesTheFarEndAndKeepsTheNearEnd) {
  AddEndpoint("render,id=aec-spk,file=" + Path("speaker.wav") + ",rate=16000,channels=1");
  AddEndpoint("capture,id=aec-mic,tone=1700,amplitude=3000,echo_of=aec-spk,echo_delay_ms=40,"
              "echo_gain=0.5,rate=16000,channels=1");
  talk_base::Thread network;
  ASSERT_TRUE(network.Start());
  VoiceEngine::SetDefaultMediaModules(&voe::BuiltInMediaModules::Process());
  VoiceEngine *engine = VoiceEngine::Create(&network, nullptr);
  ASSERT_NE(nullptr, engine);
  VoEBase *base = VoEBase::GetInterface(engine);
  VoEHardware *hardware = VoEHardware::GetInterface(engine);
  VoECodec *codecs = VoECodec::GetInterface(engine);
  VoEAudioProcessing *processing = VoEAudioProcessing::GetInterface(engine);
  VoEExternalMedia *media = VoEExternalMedia::GetInterface(engine);
  ASSERT_EQ(0, hardware->SetAudioDeviceLayer(AudioDeviceModule::kWindowsCoreAudio));
  ASSERT_EQ(0, base->Init(false));
  // Gain control would move the levels the test compares.
  ASSERT_EQ(0, processing->_SetAgcStatus(false, 0));
  ASSERT_EQ(0, processing->SetEcStatus(true, 1));
  ASSERT_EQ(0, processing->SetEcMetricsStatus(true));

  FarEndTone far_end;
  BlockRecorder heard, sent;
  ASSERT_EQ(0, media->RegisterExternalMediaProcessing(-1, kPlaybackAllChannelsMixed, far_end));
  ASSERT_EQ(0, media->RegisterExternalMediaProcessing(-1, kRecordingPreprocessing, heard));
  ASSERT_EQ(0, media->RegisterExternalMediaProcessing(-1, kRecordingAllChannelsMixed, sent));
  NoTransport transport;
  const int channel = base->CreateChannel(&transport);
  ASSERT_GE(channel, 0);
  ASSERT_EQ(0, codecs->SetSendCodec(CodecRow(7)->codec, false)); // PCMU: 8 kHz processing
  ASSERT_EQ(0, hardware->StartPlayout());
  ASSERT_EQ(0, base->StartSend(channel));
  ASSERT_TRUE(sent.WaitForBlocks(400)) << "four seconds of captured blocks";
  int erl = 0, erle = 0, rerl = 0, a_nlp = 0;
  EXPECT_EQ(0, processing->GetEchoMetrics(erl, erle, rerl, a_nlp));
  VoECallReport *report = static_cast<VoiceEngineImpl *>(engine)->CallReport();
  EchoStatistics summary;
  EXPECT_EQ(0, report->GetEchoMetricSummary(summary));
  report->Release();
  ASSERT_EQ(0, base->StopSend(channel));
  ASSERT_EQ(0, hardware->stopPlayout());
  ASSERT_EQ(0, base->DeleteChannel(channel));
  EXPECT_EQ(0, media->DeRegisterExternalMediaProcessing(-1, kRecordingAllChannelsMixed));
  EXPECT_EQ(0, media->DeRegisterExternalMediaProcessing(-1, kRecordingPreprocessing));
  EXPECT_EQ(0, media->DeRegisterExternalMediaProcessing(-1, kPlaybackAllChannelsMixed));
  media->Release();
  processing->Release();
  codecs->Release();
  hardware->Release();
  base->Release();
  EXPECT_TRUE(VoiceEngine::Delete(engine, false));
  VoiceEngine::SetDefaultMediaModules(nullptr);

  const double echo_heard = heard.LastSecondAmplitude(kFarHz);
  const double near_heard = heard.LastSecondAmplitude(kNearHz);
  ASSERT_GT(echo_heard, kFarAmplitude / 8) << "the microphone heard the speaker";
  const double echo_sent = sent.LastSecondAmplitude(kFarHz);
  const double near_sent = sent.LastSecondAmplitude(kNearHz);
  EXPECT_GT(20 * std::log10(echo_heard / (echo_sent + 1)), 20) << "echo removed";
  // The suppressor lowers the near end a little while both ends talk (half of the time here).
  EXPECT_LT(std::fabs(20 * std::log10(near_sent / near_heard)), 6) << "near end kept";
  EXPECT_GT(erl, 0) << "the speaker's echo is half its level";
  EXPECT_GT(erle + a_nlp, 6) << "the engine's metrics report the echo taken out";
  EXPECT_GT(summary.erl.max, 0) << "the call report summarises the same figures";
  EXPECT_GT(summary.erle.max, 0);
}

} // namespace
} // namespace webrtc
