// CPU time of the processing module on one 10 ms block with gain control (adaptive analog),
// noise suppression and voice detection on, against the same cores driven bare in the same run:
// "vs_bare_cores" is the bare cores' time over the module's (1 = no glue cost).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "audio/processing/audio_processing_impl.h"
#include "audio/processing/bare_voice_cores.h"
#include "audio/processing/resampler.h"
#include "bench/seconds_of.h"
#include "media/audio_frame.h"
#include "testing/test_signals.h"

namespace {

void BM_GainNoiseVoiceAgainstBareCores(benchmark::State &state) {
  const int rate = static_cast<int>(state.range(0));
  const int samples = rate / 100;
  auto module = std::make_unique<webrtc::AudioProcessingImpl>(webrtc::Resampler::Create());
  module->Initialize();
  module->set_sample_rate_hz(rate);
  module->gain_control()->Enable(true);
  module->noise_suppression()->Enable(true);
  module->voice_detection()->Enable(true);
  webrtc::test::BareVoiceCores::Setup setup;
  setup.gain = setup.noise = setup.voice = true;
  webrtc::test::BareVoiceCores bare(rate, setup);

  webrtc::test::SignalMix mix = webrtc::test::Noise(300);
  mix.talker_amplitude = 3000;
  const std::vector<int16_t> talker = webrtc::test::MakeSignal(mix, rate, 1);
  size_t position = 0;
  double module_seconds = 0, bare_seconds = 0;
  for (auto _ : state) {
    webrtc::AudioFrame captured;
    captured.UpdateFrame(0, 0, samples, rate, 0, webrtc::AudioFrame::kVadUnknown, 1);
    std::copy_n(talker.begin() + position, samples, captured.data_);
    std::vector<int16_t> bare_block(talker.begin() + position, talker.begin() + position + samples);
    position = (position + samples) % talker.size();
    module_seconds += SecondsOf([&] {
      module->gain_control()->set_stream_analog_level(
          module->gain_control()->stream_analog_level());
      module->ProcessCaptureFrame(&captured);
    });
    bare_seconds += SecondsOf([&] { bare.ProcessCapture(bare_block.data()); });
    benchmark::DoNotOptimize(captured.data_);
    benchmark::DoNotOptimize(bare_block.data());
  }
  state.counters["vs_bare_cores"] = bare_seconds / module_seconds;
  state.counters["real_time_fraction"] =
      module_seconds / (static_cast<double>(state.iterations()) * 0.010);
}
BENCHMARK(BM_GainNoiseVoiceAgainstBareCores)->Arg(8000)->Arg(16000);

} // namespace

BENCHMARK_MAIN();
