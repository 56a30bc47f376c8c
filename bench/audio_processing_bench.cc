// CPU time of the processing module on one 10 ms block (far-end analysis plus capture) with
// every offered component on, against the bare-core harness calling the same echo cores in the
// same run: "vs_bare_cores" is the harness's time over the module's (1 = no glue cost).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "audio/processing/audio_processing_impl.h"
#include "audio/processing/bare_core_harness.h"
#include "audio/processing/echo_path_fixture.h"
#include "audio/processing/resampler.h"
#include "media/audio_frame.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

template <typename Work> double SecondsOf(Work work) {
  const SteadyClock::time_point start = SteadyClock::now();
  work();
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

void BM_ModuleBlockAgainstBareCores(benchmark::State &state) {
  const int rate = static_cast<int>(state.range(0));
  auto module = std::make_unique<webrtc::AudioProcessingImpl>(webrtc::Resampler::Create());
  module->Initialize();
  module->set_sample_rate_hz(rate);
  module->high_pass_filter()->Enable(true, false);
  module->echo_cancellation()->Enable(true);
  webrtc::test::BareCoreHarness bare(rate, webrtc::test::BareCoreHarness::Echo::kCanceller);
  webrtc::test::EchoPath path(rate, 40, 0.5);
  double module_seconds = 0, bare_seconds = 0;
  for (auto _ : state) {
    webrtc::AudioFrame far_end, captured;
    path.Next(&far_end, &captured);
    webrtc::AudioFrame bare_captured = captured;
    module_seconds += SecondsOf([&] {
      module->AnalyzeFarEndFrame(&far_end);
      module->set_stream_delay_ms(40);
      module->ProcessCaptureFrame(&captured);
    });
    bare_seconds += SecondsOf([&] {
      bare.AnalyzeFarEnd(far_end.data_);
      bare.ProcessCapture(bare_captured.data_, 40);
    });
    benchmark::DoNotOptimize(captured.data_);
    benchmark::DoNotOptimize(bare_captured.data_);
  }
  state.counters["vs_bare_cores"] = bare_seconds / module_seconds;
  state.counters["real_time_fraction"] =
      module_seconds / (static_cast<double>(state.iterations()) * 0.010);
}
BENCHMARK(BM_ModuleBlockAgainstBareCores)->Arg(16000)->Arg(32000);

} // namespace

BENCHMARK_MAIN();
