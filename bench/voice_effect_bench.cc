// Cost of the voice effects on one 10 ms block at 48 kHz, reported as "real_time_fraction": the
// CPU time of a block over its 10 ms of audio (below 1 keeps up; the spectral path runs three
// and a bit hops per block). The sample-effect-only chain is timed alongside as the reference.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/processing/voice_effect_kind.h"
#include "audio/processing/voice_effect_state.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = kRate / 100;

void RunEffects(benchmark::State &state, const int32_t (&kinds)[3], float level) {
  auto effects = std::make_unique<webrtc::VoiceEffectState>();
  std::vector<int16_t> voice(kBlock * 100);
  for (size_t i = 0; i < voice.size(); ++i)
    voice[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 220 * i / kRate) +
                                    3000 * std::sin(2 * M_PI * 1250 * i / kRate));
  std::vector<int16_t> block(kBlock);
  size_t position = 0;
  for (auto _ : state) {
    std::copy(voice.begin() + position, voice.begin() + position + kBlock, block.begin());
    webrtc::VoiceEffectProcess(effects.get(), block.data(), kBlock, kRate, kinds, level);
    benchmark::DoNotOptimize(block.data());
    position = (position + kBlock) % voice.size();
  }
  state.counters["real_time_fraction"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 0.010,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SpectralPitchAndOldPhone(benchmark::State &state) {
  const int32_t kinds[3] = {webrtc::kEffectOldPhone, webrtc::kEffectDeEsser, 0};
  RunEffects(state, kinds, 1.5f);
}
BENCHMARK(BM_SpectralPitchAndOldPhone);

void BM_TrollVoice(benchmark::State &state) {
  const int32_t kinds[3] = {webrtc::kEffectTrollVoice, 0, 0};
  RunEffects(state, kinds, 1.0f);
}
BENCHMARK(BM_TrollVoice);

void BM_SampleEffectsOnly(benchmark::State &state) {
  const int32_t kinds[3] = {webrtc::kEffectChorus, webrtc::kEffectPhaser, webrtc::kEffectEcho};
  RunEffects(state, kinds, 1.0f);
}
BENCHMARK(BM_SampleEffectsOnly);

} // namespace

BENCHMARK_MAIN();
