// CPU time of the processing module on one 10 ms block (far-end analysis plus capture) against
// the bare cores called in the same run: "vs_bare_cores" is the bare cores' time over the
// module's (1 = no glue cost). First the echo path (high-pass + echo cancellation) at 16 and
// 32 kHz; then everything on (high-pass, echo cancellation, noise suppression, adaptive digital
// gain, voice detection) at 16 kHz, and its share of real time at 32 kHz, where the bare gain,
// noise and voice cores have no band split.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "audio/processing/audio_processing_impl.h"
#include "audio/processing/bare_core_harness.h"
#include "audio/processing/bare_voice_cores.h"
#include "audio/processing/echo_path_fixture.h"
#include "audio/processing/resampler.h"
#include "bench/seconds_of.h"
#include "media/audio_frame.h"

namespace {

// The echo path both runs start from: high-pass and echo cancellation on.
std::unique_ptr<webrtc::AudioProcessingImpl> MakeModule(int rate) {
  auto module = std::make_unique<webrtc::AudioProcessingImpl>(webrtc::Resampler::Create());
  module->Initialize();
  module->set_sample_rate_hz(rate);
  module->high_pass_filter()->Enable(true, false);
  module->echo_cancellation()->Enable(true);
  return module;
}

// One 10 ms block through the module: far-end analysis, then the capture at a 40 ms delay.
double ModuleBlockSeconds(webrtc::AudioProcessingImpl *module, webrtc::AudioFrame *far_end,
                          webrtc::AudioFrame *captured) {
  return SecondsOf([&] {
    module->AnalyzeFarEndFrame(far_end);
    module->set_stream_delay_ms(40);
    module->ProcessCaptureFrame(captured);
  });
}

void SetRealTimeFraction(benchmark::State &state, double module_seconds) {
  state.counters["real_time_fraction"] =
      module_seconds / (static_cast<double>(state.iterations()) * 0.010);
}

// Each 10 ms block pair of the test echo path through the module and, when `with_bare`, a copy
// of it through `bare_block(far_end, captured)`, each timed.
template <typename BareBlock>
void RunAgainstBareCores(benchmark::State &state, webrtc::AudioProcessingImpl *module, int rate,
                         bool with_bare, BareBlock bare_block) {
  webrtc::test::EchoPath path(rate, 40, 0.5);
  double module_seconds = 0, bare_seconds = 0;
  for (auto _ : state) {
    webrtc::AudioFrame far_end, captured;
    path.Next(&far_end, &captured);
    webrtc::AudioFrame bare_captured = captured;
    module_seconds += ModuleBlockSeconds(module, &far_end, &captured);
    if (with_bare)
      bare_seconds += SecondsOf([&] { bare_block(far_end.data_, bare_captured.data_); });
    benchmark::DoNotOptimize(captured.data_);
    benchmark::DoNotOptimize(bare_captured.data_);
  }
  if (with_bare)
    state.counters["vs_bare_cores"] = bare_seconds / module_seconds;
  SetRealTimeFraction(state, module_seconds);
}

void BM_ModuleBlockAgainstBareCores(benchmark::State &state) {
  const int rate = static_cast<int>(state.range(0));
  auto module = MakeModule(rate);
  webrtc::test::BareCoreHarness bare(rate, webrtc::test::BareCoreHarness::Echo::kCanceller);
  RunAgainstBareCores(state, module.get(), rate, true,
                      [&](const int16_t *far_end, int16_t *captured) {
                        bare.AnalyzeFarEnd(far_end);
                        bare.ProcessCapture(captured, 40);
                      });
}
BENCHMARK(BM_ModuleBlockAgainstBareCores)->Arg(16000)->Arg(32000);

void BM_EverythingOnAgainstBareCores(benchmark::State &state) {
  const int rate = static_cast<int>(state.range(0));
  auto module = MakeModule(rate);
  module->noise_suppression()->Enable(true);
  module->gain_control()->set_mode(webrtc::GainControl::kAdaptiveDigital);
  module->gain_control()->Enable(true);
  module->voice_detection()->Enable(true);
  const bool with_bare = rate != 32000;
  webrtc::test::BareCoreHarness echo(rate, webrtc::test::BareCoreHarness::Echo::kCanceller);
  webrtc::test::BareVoiceCores::Setup setup;
  setup.gain = setup.noise = setup.voice = with_bare;
  setup.gain_mode = webrtc::GainControlCoreMode::kAdaptiveDigital;
  webrtc::test::BareVoiceCores voice(with_bare ? rate : 16000, setup);
  RunAgainstBareCores(state, module.get(), rate, with_bare,
                      [&](const int16_t *far_end, int16_t *captured) {
                        echo.AnalyzeFarEnd(far_end);
                        voice.AnalyzeFarEnd(far_end);
                        echo.ProcessCapture(captured, 40);
                        voice.ProcessCapture(captured);
                      });
}
BENCHMARK(BM_EverythingOnAgainstBareCores)->Arg(16000)->Arg(32000);

} // namespace

BENCHMARK_MAIN();
