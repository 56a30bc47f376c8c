// CPU time of the voice engine's two 10 ms audio cycles as a fraction of the 10 ms they cover:
// one capture block through the transmit mixer (conversion, processing, metering, encoder call)
// and one playout mix of three channels through the output mixer. The processing, coding and
// RTP modules are the test doubles until their subsystems exist, so the encoder itself (an L16
// copy) and the processing (a pass-through) are not measured.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/voice_engine/output_mixer.h"
#include "audio/voice_engine/transmit_mixer.h"
#include "testing/fake_media_modules.h"

namespace webrtc {
namespace {

constexpr double kBlockSeconds = 0.010;

// CPU seconds the calling thread has used.
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The run's CPU time over the real time its blocks cover.
void ReportRealTimeFraction(benchmark::State &state, double cpu_seconds, const char *what) {
  state.counters["realtime_fraction"] =
      benchmark::Counter(cpu_seconds / (kBlockSeconds * static_cast<double>(state.iterations())));
  state.SetLabel(what);
}

void BM_CaptureToEncode(benchmark::State &state) {
  test::FakeMediaModules modules;
  std::unique_ptr<voe::TransmitMixer> mixer(voe::TransmitMixer::Create(nullptr, nullptr, modules));
  test::FakeAudioProcessing near_end;
  mixer->SetAudioProcessingModule(&near_end);
  mixer->SetSendCodec(test::FakeCodingModule::Row(97, "L16", 16000, 160, 1, 256000), false);
  mixer->StartSend();
  std::vector<int16_t> block(480 * 2);
  for (size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<int16_t>(8000 * std::sin(0.13 * static_cast<double>(i / 2)));
  const double start = ThreadCpuSeconds();
  for (auto _ : state)
    mixer->ProcessRecordedData(block.data(), 480, 2, 48000, 20, 0, 128);
  ReportRealTimeFraction(state, ThreadCpuSeconds() - start,
                         "timed up to the encoder call: the coding module (an L16 copy) "
                         "and the processing module (a pass-through) are test doubles "
                         "until their subsystems land");
}
BENCHMARK(BM_CaptureToEncode);

class ToneParticipant : public MixerParticipant {
public:
  explicit ToneParticipant(double step) : step_(step) {}
  int32_t GetAudioFrame(int frequency, AudioFrame *frame, uint32_t) override {
    frame->UpdateFrame(0, 0, frequency / 100, frequency, 0, AudioFrame::kVadActive, 1);
    for (int i = 0; i < frame->samples_per_channel_; ++i)
      frame->data_[i] = static_cast<int16_t>(6000 * std::sin(phase_ += step_));
    return 0;
  }
  void NewParticipantCount(int) override {}

private:
  double step_;
  double phase_ = 0;
};

void BM_PlayoutMixOfThree(benchmark::State &state) {
  test::FakeMediaModules modules;
  std::unique_ptr<voe::OutputMixer> mixer(voe::OutputMixer::Create(modules));
  test::FakeAudioProcessing far_end;
  mixer->SetAudioProcessingModule(&far_end);
  ToneParticipant a(0.1), b(0.2), c(0.3);
  for (ToneParticipant *p : {&a, &b, &c})
    mixer->SetMixabilityStatus(p, true);
  AudioFrame out;
  const double start = ThreadCpuSeconds();
  for (auto _ : state) {
    mixer->MixActiveChannels(0);
    mixer->GetMixedAudio(48000, 2, &out);
  }
  const double cpu_seconds = ThreadCpuSeconds() - start;
  for (ToneParticipant *p : {&a, &b, &c})
    mixer->SetMixabilityStatus(p, false);
  ReportRealTimeFraction(state, cpu_seconds,
                         "three participants mixed, limited and converted to 48 kHz "
                         "stereo; limiter and far-end analysis are the processing test "
                         "double");
}
BENCHMARK(BM_PlayoutMixOfThree);

} // namespace
} // namespace webrtc

BENCHMARK_MAIN();
