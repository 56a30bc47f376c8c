#include "audio/codecs/ilbc/loss_concealment.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace webrtc {
namespace ilbc {
namespace {

constexpr int kInitialLag = 120;
constexpr uint32_t kInitialSeed = 777;
// The lag search around the enhancer's estimate, over the last 60 samples.
constexpr int kLagSearch = 3;
constexpr int kCorrelationSamples = 60;
constexpr int kMinLag = 20;
constexpr int kMaxLag = 120;
// Noise is cut from the last excitation 50 to 119 samples back.
constexpr int kNoiseMinLag = 50;
constexpr int kNoiseLagRange = 70;
// Below this level the repetition is dropped for noise alone.
constexpr float kMinRepeatedLevel = 30.0f;

struct LagMatch {
  float correlation = 0;
  float periodicity = 0;
};

// How well the last `span` samples match those `lag` before them.
LagMatch MatchAt(const float *signal, int length, int lag) {
  const int span = std::min(kCorrelationSamples, length - lag);
  float cross = 0, lagged = 0, recent = 0;
  for (int i = length - span; i < length; ++i) {
    cross += signal[i] * signal[i - lag];
    lagged += signal[i - lag] * signal[i - lag];
    recent += signal[i] * signal[i];
  }
  LagMatch match;
  if (lagged > 0)
    match.correlation = cross * cross / lagged;
  if (lagged > 0 && recent > 0)
    match.periodicity = std::fabs(cross) / (std::sqrt(lagged) * std::sqrt(recent));
  return match;
}

// The concealment fades once more than 40 ms are lost and is silent after 160 ms.
float FadeAfter(int lost_samples) {
  constexpr int kStep = 320;
  if (lost_samples > 4 * kStep)
    return 0.0f;
  if (lost_samples > 3 * kStep)
    return 0.5f;
  if (lost_samples > 2 * kStep)
    return 0.7f;
  if (lost_samples > kStep)
    return 0.9f;
  return 1.0f;
}

// Within a frame the repetition decays a little more every 80 samples.
float DecayAt(int sample) {
  if (sample < 80)
    return 1.0f;
  return sample < 160 ? 0.95f : 0.9f;
}

} // namespace

void LossConcealment::Reset() {
  std::memset(previous_excitation_, 0, sizeof(previous_excitation_));
  std::memset(previous_filter_, 0, sizeof(previous_filter_));
  previous_filter_[0] = 1;
  previous_lag_ = kInitialLag;
  periodicity_ = 0;
  lost_in_row_ = 0;
  seed_ = kInitialSeed;
}

void LossConcealment::Remember(const FrameShape &shape, const float *excitation,
                               const float *last_filter) {
  std::memcpy(previous_excitation_, excitation, sizeof(float) * shape.frame_samples);
  std::memcpy(previous_filter_, last_filter, sizeof(previous_filter_));
  lost_in_row_ = 0;
}

void LossConcealment::Conceal(const FrameShape &shape, int lag, float *excitation, float *filter) {
  const int length = shape.frame_samples;
  ++lost_in_row_;
  if (lost_in_row_ == 1) {
    // The first loss after received audio: the best lag near the enhancer's.
    const int center = std::clamp(lag, kMinLag + kLagSearch, kMaxLag - kLagSearch);
    LagMatch best = MatchAt(previous_excitation_, length, center - kLagSearch);
    previous_lag_ = center - kLagSearch;
    for (int candidate = center - kLagSearch + 1; candidate <= center + kLagSearch; ++candidate) {
      const LagMatch match = MatchAt(previous_excitation_, length, candidate);
      if (match.correlation > best.correlation) {
        best = match;
        previous_lag_ = candidate;
      }
    }
    periodicity_ = best.periodicity;
  }
  const float fade = FadeAfter(lost_in_row_ * length);
  const float voicing = std::sqrt(periodicity_);
  const float pitch_share = voicing > 0.7f ? 1.0f : voicing > 0.4f ? (voicing - 0.4f) / 0.3f : 0.0f;
  // Repeating a short period twice over sounds less buzzy than repeating it once.
  const int repeat_lag = previous_lag_ < 80 ? 2 * previous_lag_ : previous_lag_;

  float noise[kMaxFrameSamples];
  float energy = 0;
  for (int i = 0; i < length; ++i) {
    seed_ = (seed_ * 69069u + 1u) & 0x7fffffffu;
    const int noise_pick = i - (kNoiseMinLag + static_cast<int>(seed_ % kNoiseLagRange));
    noise[i] = noise_pick < 0 ? previous_excitation_[length + noise_pick] : noise[noise_pick];
    const int pitch_pick = i - repeat_lag;
    const float repeated =
        pitch_pick < 0 ? previous_excitation_[length + pitch_pick] : excitation[pitch_pick];
    excitation[i] = DecayAt(i) * fade * (pitch_share * repeated + (1.0f - pitch_share) * noise[i]);
    energy += excitation[i] * excitation[i];
  }
  if (std::sqrt(energy / length) < kMinRepeatedLevel) {
    for (int i = 0; i < length; ++i)
      excitation[i] = fade * noise[i];
  }
  std::memcpy(filter, previous_filter_, sizeof(previous_filter_));
  std::memcpy(previous_excitation_, excitation, sizeof(float) * length);
}

} // namespace ilbc
} // namespace webrtc
