// CPU time of the voice engine's two 10 ms audio cycles as a share of the 10 ms they cover, with
// the modules a call runs: one capture block through the transmit mixer (conversion to 32 kHz,
// high-pass, echo cancellation, noise suppression, adaptive gain and the voice effect, metering,
// Opus at 32 kHz) and one playout mix of three channels through the output mixer (mix, limiter,
// conversion to 48 kHz stereo and the echo canceller's far-end analysis).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "audio/coding/audio_codec_table.h"
#include "audio/processing/audio_processing.h"
#include "audio/voice_engine/built_in_media_modules.h"
#include "audio/voice_engine/output_mixer.h"
#include "audio/voice_engine/transmit_mixer.h"
#include "base/thread.h"
#include "media/audio_frame.h"

namespace webrtc {
namespace {

constexpr double kBlockSeconds = 0.010;

// CPU seconds the calling thread has used.
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The run's CPU time over the real time its blocks cover, also in words.
void ReportRealTimeShare(benchmark::State &state, double cpu_seconds) {
  const double share = cpu_seconds / (kBlockSeconds * static_cast<double>(state.iterations()));
  state.counters["real_time_fraction"] = share;
  char label[64];
  std::snprintf(label, sizeof(label), "%.2f%% of real time", 100 * share);
  state.SetLabel(label);
}

// The processing module as a call has it: the engine's start-up settings with the echo
// canceller and noise suppression a call turns on.
std::unique_ptr<AudioProcessing> CallProcessing() {
  std::unique_ptr<AudioProcessing> module =
      voe::BuiltInMediaModules::Process().CreateAudioProcessing(-1);
  if (!module)
    return nullptr;
  module->echo_cancellation()->set_device_sample_rate_hz(48000);
  module->set_num_reverse_channels(1);
  module->high_pass_filter()->Enable(true, false);
  module->echo_cancellation()->Enable(true);
  module->noise_suppression()->set_level(NoiseSuppression::kModerate);
  module->noise_suppression()->Enable(true);
  module->gain_control()->set_mode(GainControl::kAdaptiveAnalog);
  module->gain_control()->Enable(true);
  module->voice_effect()->Enable(true);
  return module;
}

void Tone(double step, double amplitude, AudioFrame *frame) {
  for (int i = 0; i < frame->samples_per_channel_ * frame->num_channels_; ++i)
    frame->data_[i] = static_cast<int16_t>(amplitude * std::sin(step * (i / frame->num_channels_)));
}

void BM_CaptureToEncode(benchmark::State &state) {
  talk_base::Thread network;
  network.Start();
  voe::BuiltInMediaModules &modules = voe::BuiltInMediaModules::Process();
  std::unique_ptr<voe::TransmitMixer> mixer(
      voe::TransmitMixer::Create(nullptr, &network, modules));
  std::unique_ptr<AudioProcessing> near_end = CallProcessing();
  const AudioCodecRow *opus = CodecRow(FindCodecRow("opus-uwb", 32000, 1));
  if (!mixer || !near_end || !opus ||
      mixer->SetAudioProcessingModule(near_end.get()) != 0 ||
      mixer->SetSendCodec(opus->codec, false) != 0) {
    state.SkipWithError("the transmit mixer with its modules and Opus could not be set up");
    return;
  }
  mixer->StartSend();
  std::vector<int16_t> block(480 * 2);
  for (size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<int16_t>(8000 * std::sin(0.13 * static_cast<double>(i / 2)));
  // The canceller hears the far end as it would in a call: a 32 kHz block before each capture.
  AudioFrame far_end;
  far_end.UpdateFrame(0, 0, 320, 32000, 0, AudioFrame::kVadActive, 1);
  Tone(0.05, 3000, &far_end);
  double cpu_seconds = 0;
  for (auto _ : state) {
    AudioFrame heard = far_end;
    const double start = ThreadCpuSeconds();
    near_end->AnalyzeFarEndFrame(&heard);
    mixer->ProcessRecordedData(block.data(), 480, 2, 48000, 20, 0, 128);
    cpu_seconds += ThreadCpuSeconds() - start;
  }
  mixer->StopSend();
  ReportRealTimeShare(state, cpu_seconds);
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
  std::unique_ptr<voe::OutputMixer> mixer(
      voe::OutputMixer::Create(voe::BuiltInMediaModules::Process()));
  std::unique_ptr<AudioProcessing> far_end = CallProcessing();
  if (!mixer || !far_end) {
    state.SkipWithError("the output mixer with its modules could not be set up");
    return;
  }
  mixer->SetAudioProcessingModule(far_end.get());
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
  ReportRealTimeShare(state, cpu_seconds);
}
BENCHMARK(BM_PlayoutMixOfThree);

} // namespace
} // namespace webrtc

BENCHMARK_MAIN();
