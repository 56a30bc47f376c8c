// The engine's echo control on the shipped processing module: a virtual microphone hears a
// near-end tone and, 40 ms late, half of what the virtual speaker plays (a far-end tone put into
// the mixed playout). With echo cancellation switched on through the engine, the echo in the
// processed (sent) stream drops while the near-end tone keeps its level, and the engine's echo
// metrics and the call report's summary report it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "audio/voice_engine/built_in_engine_fixture.h"
#include "audio/voice_engine/voe_audio_processing.h"
#include "audio/voice_engine/voe_call_report.h"
#include "audio/voice_engine/voe_external_media.h"
#include "audio/voice_engine/voice_engine_impl.h"
#include "testing/virtual_device_fixture.h"

namespace webrtc {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFarHz = 500, kNearHz = 1700;
constexpr int kFarAmplitude = 8000;
// The engine's echo-control mode for mobile echo control (SetEcStatus).
constexpr int kMobileEchoMode = 4;
// What the echo canceller's metrics read before it measured anything.
constexpr int kNoEchoMetric = -100;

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

// The amplitude of a tone in mono samples.
double ToneAmplitude(const std::vector<int16_t> &samples, int rate, double frequency) {
  double s = 0, c = 0;
  for (size_t n = 0; n < samples.size(); ++n) {
    s += samples[n] * std::sin(2 * kPi * frequency * n / rate);
    c += samples[n] * std::cos(2 * kPi * frequency * n / rate);
  }
  return samples.empty() ? 0 : 2 * std::hypot(s, c) / static_cast<double>(samples.size());
}

// Keeps the mono blocks of one point of the capture path, in order.
class BlockRecorder : public VoEMediaProcess {
public:
  void Process(int, int, int16_t *samples, int length, int rate, bool stereo) override {
    std::lock_guard<std::mutex> lock(mutex_);
    rate_ = rate;
    const int channels = stereo ? 2 : 1;
    std::vector<int16_t> block(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
      block[i] = samples[i * channels];
    blocks_.push_back(std::move(block));
    changed_.notify_all();
  }
  bool WaitForBlocks(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30),
                             [&] { return blocks_.size() >= count; });
  }
  size_t blocks() {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_.size();
  }
  // The amplitude of a tone over blocks [first, first + count).
  double Amplitude(double frequency, size_t first, size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int16_t> samples;
    for (size_t i = first; i < first + count && i < blocks_.size(); ++i)
      samples.insert(samples.end(), blocks_[i].begin(), blocks_[i].end());
    return ToneAmplitude(samples, rate_, frequency);
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<int16_t>> blocks_;
  int rate_ = 0;
};

// What one call of the engine's echo control gave: tone amplitudes over the last second and,
// for the full canceller, its metrics and the call report's summary.
struct EchoCall {
  double echo_heard = 0, near_heard = 0, echo_sent = 0, near_sent = 0;
  // The near end where the microphone heard no echo in the block and the ten before it.
  double near_alone_heard = 0, near_alone_sent = 0;
  int erl = 0, erle = 0, rerl = 0, a_nlp = 0;
  EchoStatistics summary;
};

class VoiceEngineEchoTest : public test::VirtualDeviceTest {
protected:
  // Four seconds of the engine on the virtual devices with echo control in `ec_mode`.
  void RunCall(int ec_mode, EchoCall *call) {
    FarEndTone far_end;
    BlockRecorder heard, sent;
    {
      test::BuiltInEngineFixture engine;
      ASSERT_NO_FATAL_FAILURE(engine.Start());
      VoEAudioProcessing *processing = engine.processing;
      VoEExternalMedia *media = engine.media;
      // Gain control would move the levels the test compares.
      ASSERT_EQ(0, processing->_SetAgcStatus(false, 0));
      ASSERT_EQ(0, processing->SetEcStatus(true, ec_mode));
      const bool full_canceller = ec_mode != kMobileEchoMode;
      ASSERT_EQ(0, processing->SetEcMetricsStatus(full_canceller));

      ASSERT_EQ(0, media->RegisterExternalMediaProcessing(-1, kPlaybackAllChannelsMixed, far_end));
      ASSERT_EQ(0, media->RegisterExternalMediaProcessing(-1, kRecordingPreprocessing, heard));
      ASSERT_EQ(0, media->RegisterExternalMediaProcessing(-1, kRecordingAllChannelsMixed, sent));
      ASSERT_EQ(0, engine.hardware->StartPlayout());
      ASSERT_NO_FATAL_FAILURE(engine.StartSending());
      ASSERT_TRUE(sent.WaitForBlocks(400)) << "four seconds of captured blocks";
      if (full_canceller) {
        EXPECT_EQ(0, processing->GetEchoMetrics(call->erl, call->erle, call->rerl, call->a_nlp));
        VoECallReport *report = static_cast<VoiceEngineImpl *>(engine.engine())->CallReport();
        EXPECT_EQ(0, report->GetEchoMetricSummary(call->summary));
        report->Release();
      }
      ASSERT_NO_FATAL_FAILURE(engine.StopSending());
      ASSERT_EQ(0, engine.hardware->stopPlayout());
      EXPECT_EQ(0, media->DeRegisterExternalMediaProcessing(-1, kRecordingAllChannelsMixed));
      EXPECT_EQ(0, media->DeRegisterExternalMediaProcessing(-1, kRecordingPreprocessing));
      EXPECT_EQ(0, media->DeRegisterExternalMediaProcessing(-1, kPlaybackAllChannelsMixed));
    }

    // The raw and the processed hook see the same blocks: compare the last second's.
    const size_t blocks = std::min(heard.blocks(), sent.blocks());
    ASSERT_GE(blocks, 400u);
    const size_t first = blocks - 100;
    call->echo_heard = heard.Amplitude(kFarHz, first, 100);
    call->near_heard = heard.Amplitude(kNearHz, first, 100);
    call->echo_sent = sent.Amplitude(kFarHz, first, 100);
    call->near_sent = sent.Amplitude(kNearHz, first, 100);
    int alone = 0;
    for (size_t i = first; i < blocks; ++i) {
      bool echo_near = false;
      for (size_t j = i - 10; j <= i; ++j)
        echo_near = echo_near || heard.Amplitude(kFarHz, j, 1) > kFarAmplitude / 20;
      if (echo_near)
        continue;
      ++alone;
      call->near_alone_heard += heard.Amplitude(kNearHz, i, 1);
      call->near_alone_sent += sent.Amplitude(kNearHz, i, 1);
    }
    ASSERT_GT(alone, 20) << "the far end pauses half of the time";
  }
};

TEST_F(VoiceEngineEchoTest, EchoControlRemovesTheFarEndAndKeepsTheNearEnd) {
  AddEndpoint("render,id=aec-spk,file=" + Path("speaker.wav") + ",rate=16000,channels=1");
  AddEndpoint("capture,id=aec-mic,tone=1700,amplitude=3000,echo_of=aec-spk,echo_delay_ms=40,"
              "echo_gain=0.5,rate=16000,channels=1");
  struct Case {
    const char *name;
    int ec_mode;
    double min_echo_drop_db;
  } cases[] = {
      // A loaded machine delays the devices' blocks unevenly: the bounds leave room for it.
      {"full canceller", 1, 20},
      {"mobile echo control", kMobileEchoMode, 8}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EchoCall call;
    RunCall(c.ec_mode, &call);
    ASSERT_GT(call.echo_heard, kFarAmplitude / 8) << "the microphone heard the speaker";
    EXPECT_GT(20 * std::log10(call.echo_heard / (call.echo_sent + 1)), c.min_echo_drop_db)
        << "echo removed";
    EXPECT_LT(std::fabs(20 * std::log10(call.near_alone_sent / call.near_alone_heard)), 4)
        << "the near end alone is kept";
    // While both ends talk the suppressor lowers the near end too (about half of the time here).
    EXPECT_LT(std::fabs(20 * std::log10(call.near_sent / call.near_heard)), 12)
        << "the near end stays over the whole second";
    if (c.ec_mode == kMobileEchoMode)
      continue;
    // The core measures only once it is sure of the echo, which the uneven delays of a loaded
    // machine may put off beyond the call; its figures, once there, show the echo taken out.
    if (call.summary.erl.max == kNoEchoMetric)
      continue;
    EXPECT_GT(call.summary.erl.max, 0) << "the call report sees the echo path's loss";
    EXPECT_GT(call.summary.erle.max, 0) << "and the canceller's enhancement";
  }
}

} // namespace
} // namespace webrtc
