#include "recorder/aac_gain_stage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace voip2 {
namespace {

constexpr float kFullScale = 32767.0f;
constexpr float kMinGain = 0.125f;
// The level the followed peak is brought to, and the ceiling no block passes.
constexpr float kTargetPeak = 0.5f * kFullScale;
constexpr float kCeiling = 0.98f * kFullScale;
constexpr float kRise = 0.05f;
constexpr float kFall = 0.005f;
// Below this the input is taken as silence, whose noise is not lifted further.
constexpr float kSilencePeak = 64.0f;

} // namespace

AacGainStage::AacGainStage(float max_gain_db, int sample_rate_hz)
    : max_gain_(std::pow(10.0f, max_gain_db / 20.0f)),
      // The followed peak falls to a third in one second.
      peak_decay_(std::exp(-static_cast<float>(kBlock) / std::max(sample_rate_hz, 1))) {}

void AacGainStage::Process(int16_t *samples, size_t count) {
  if (count < kBlock) {
    ProcessBlock(samples, count);
    return;
  }
  size_t at = 0;
  while (count - at >= 2 * kBlock) {
    ProcessBlock(samples + at, kBlock);
    at += kBlock;
  }
  ProcessBlock(samples + at, count - at);
}

void AacGainStage::ProcessBlock(int16_t *samples, size_t count) {
  int block_peak = 0;
  for (size_t i = 0; i < count; ++i)
    block_peak = std::max(block_peak, std::abs(static_cast<int>(samples[i])));
  peak_ = std::max(static_cast<float>(block_peak), peak_ * peak_decay_);
  const float wanted =
      peak_ < kSilencePeak ? gain_ : std::clamp(kTargetPeak / peak_, kMinGain, max_gain_);
  gain_ += wanted > gain_ ? kRise * (wanted - gain_) : kFall * (wanted - gain_);
  if (block_peak > 0)
    gain_ = std::min(gain_, kCeiling / static_cast<float>(block_peak));
  gain_ = std::clamp(gain_, kMinGain, max_gain_);
  for (size_t i = 0; i < count; ++i) {
    const long scaled = std::lround(samples[i] * gain_);
    samples[i] = static_cast<int16_t>(std::clamp(scaled, -32768L, 32767L));
  }
}

} // namespace voip2
