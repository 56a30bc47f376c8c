#include "audio/processing/voice_effect_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "audio/processing/spectral_shaping.h"
#include "audio/processing/voice_effect_kind.h"

namespace webrtc {

namespace {

constexpr int kHop = SpectralTransform::kHop;
// A call adds at most this many samples to a queue that may hold one hop already.
constexpr int kLongestPiece = VoiceEffectState::kQueueLength - kHop;
// The smallest pitch factor a wobbling factor is held at (the smallest accepted level).
constexpr float kSmallestFactor = 0.01f;

bool IsSpectral(int32_t kind) {
  return kind == kEffectOldPhone || kind == kEffectDeEsser || kind == kEffectTrollVoice;
}

void RunSpectralPath(VoiceEffectState *state, int16_t *hop, int sample_rate_hz,
                     const int32_t kinds[kVoiceEffectSlots], float level) {
  float factor = level;
  if (std::find(kinds, kinds + kVoiceEffectSlots, kEffectTrollVoice) != kinds + kVoiceEffectSlots)
    factor = level + 0.1f * std::sin(state->hops * 3.14f / 20);
  state->transform.SetPitchFactor(std::max(factor, kSmallestFactor));
  std::complex<float> *spectrum = state->transform.AnalyzeHop(hop);
  int peak = 0;
  for (int i = 0; i < kHop; ++i)
    peak = std::max(peak, std::abs(static_cast<int>(hop[i])));
  state->leveller.Analyze(spectrum, peak);
  state->leveller.Apply(spectrum);
  ClearBands(spectrum, 150, sample_rate_hz / 2, sample_rate_hz);
  for (int slot = 0; slot < kVoiceEffectSlots; ++slot) {
    if (kinds[slot] == kEffectOldPhone)
      ClearBands(spectrum, 300, 3500, sample_rate_hz);
    else if (kinds[slot] == kEffectDeEsser)
      DeEss(spectrum, sample_rate_hz);
  }
  std::memcpy(hop, state->transform.SynthesizeHop(), kHop * sizeof(int16_t));
}

void ProcessPiece(VoiceEffectState *state, int16_t *samples, int count, int sample_rate_hz,
                  const int32_t kinds[kVoiceEffectSlots], float level, bool spectral) {
  std::memcpy(state->queue + state->fill, samples, count * sizeof(int16_t));
  state->fill += count;
  // On the first call the queue takes one hop of whatever it holds (silence when fresh), so that
  // every call can answer all its samples; the output then runs one hop late.
  if (state->fill / kHop * kHop < count)
    state->fill += kHop;
  while (state->processed + kHop <= state->fill) {
    int16_t *hop = state->queue + state->processed;
    if (spectral)
      RunSpectralPath(state, hop, sample_rate_hz, kinds, level);
    for (int slot = 0; slot < kVoiceEffectSlots; ++slot)
      state->slots[slot].Run(kinds[slot], hop, kHop, sample_rate_hz);
    state->processed += kHop;
    ++state->hops;
  }
  std::memcpy(samples, state->queue, count * sizeof(int16_t));
  state->processed -= count;
  state->fill -= count;
  std::memmove(state->queue, state->queue + count, state->fill * sizeof(int16_t));
}

} // namespace

void ClearVoiceEffectState(VoiceEffectState *state) {
  state->~VoiceEffectState();
  new (state) VoiceEffectState;
}

void VoiceEffectProcess(VoiceEffectState *state, int16_t *samples, int count, int sample_rate_hz,
                        const int32_t kinds[kVoiceEffectSlots], float level) {
  if (sample_rate_hz <= 0 || count <= 0)
    return;
  if (sample_rate_hz != state->leveller.sample_rate_hz())
    state->leveller = SpectralLeveller(sample_rate_hz);
  const bool pitch = std::fabs(level - 1) > 1e-6f;
  const bool any = std::any_of(kinds, kinds + kVoiceEffectSlots, [](int32_t k) { return k != 0; });
  if (!any && !pitch)
    return;
  const bool spectral = pitch || std::any_of(kinds, kinds + kVoiceEffectSlots, IsSpectral);
  // Longer calls go in pieces the queue can hold; the output is that of several shorter calls.
  for (int done = 0; done < count; done += kLongestPiece)
    ProcessPiece(state, samples + done, std::min(kLongestPiece, count - done), sample_rate_hz,
                 kinds, level, spectral);
}

} // namespace webrtc
