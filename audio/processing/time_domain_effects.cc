#include "audio/processing/time_domain_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/processing/reverb_coefficients.h"

namespace webrtc {

namespace {

// The enhancer's and exciter's high-pass corner.
float HarmonicsCorner(int fs) { return fs / 2 - std::min(0.5f * (fs / 2), 4500.0f); }

} // namespace

int SweptFilterStages(int fs) {
  int stages = 0;
  for (int frequency = 250; stages < 5 && 4 * frequency <= fs / 2; frequency *= 2)
    ++stages;
  return stages;
}

float ChorusEffect::NextRandom() {
  random_state_ = random_state_ * 69069u + 1234567u;
  return static_cast<float>(random_state_ * (1.0 / 4294967296.0));
}

float ChorusEffect::Run(float v, int fs) {
  line_.Write(v);
  const float depth = fs * 0.005f;
  const float offsets[4] = {0.01f, fs * 0.005f + 0.01f, fs * 0.01f + 0.01f, fs * 0.015f + 0.01f};
  float sum = 0;
  for (int k = 0; k < 4; ++k) {
    const float u = NextRandom();
    walk_[k] = std::clamp(walk_[k] + (2 * u - 1) * 0.0001f, -1.0f, 1.0f);
    sum += line_.Read((walk_[k] + 1) * 0.5f * depth + offsets[k]);
  }
  return 0.5f * sum * 0.5f + 0.5f * v;
}

float EchoEffect::Run(float v, int fs) {
  line_.Write(v);
  const int delay = static_cast<int>(delay_ms_ * 0.001f * fs);
  return 0.5f * line_.Read(static_cast<float>(delay)) + 0.5f * v;
}

float EnhancerEffect::Run(float v, int fs) {
  const float corner = HarmonicsCorner(fs);
  const float high = sections_[0].Run(v, 0, corner, 0, FilterSection::kHighPass, fs);
  const float harmonics =
      sections_[1].Run(std::fabs(high), 0, corner, 0, FilterSection::kHighPass, fs);
  float y = 0.5f * harmonics + v;
  if (fs >= 8000) {
    y = sections_[2].Run(y, 0, 250, 3, FilterSection::kLowShelf, fs);
    y = sections_[3].Run(y, 1250, 1000, 0, FilterSection::kPeak, fs);
    y = sections_[4].Run(y, 0, static_cast<float>(fs / 2 - 3000), -3, FilterSection::kHighShelf,
                         fs);
  }
  return y;
}

float ExciterEffect::Run(float v, int fs) {
  const float corner = HarmonicsCorner(fs);
  const float e = sections_[0].Run(v, 0, corner, 0, FilterSection::kHighPass, fs);
  const float distorted = 4 * (e * e * (0.5f * e + 1));
  const float g = sections_[1].Run(distorted, 0, corner, 0, FilterSection::kHighPass, fs);
  return 0.99f * g + v;
}

float FlangerEffect::Run(float v, int fs) {
  line_.Write(v);
  const float o = oscillator_.Step(9, fs);
  return 0.5f * line_.Read((o + 1) * 0.5f * (fs * 0.015f)) + 0.5f * v;
}

float MoorerReverbEffect::Run(float v, int fs) {
  static constexpr int kWideOffsets[6] = {503, 577, 641, 701, 769, 839};
  static constexpr int kNarrowOffsets[6] = {251, 283, 317, 349, 383, 419};
  const float *coefficients = kReverbCoefficients2048;
  int length = 2048;
  const int *offsets = kWideOffsets;
  if (fs < 24000) {
    coefficients = kReverbCoefficients683;
    length = 683;
    offsets = kNarrowOffsets;
  } else if (fs < 40000) {
    coefficients = kReverbCoefficients1366;
    length = 1366;
  }

  if (--comb_index_ < 0)
    comb_index_ = kCombLength - 1;
  // A rate change can shorten the response under a running index.
  if (--reflection_index_ < 0 || reflection_index_ >= length)
    reflection_index_ = length - 1;
  input_line_[reflection_index_] = v;
  input_line_[reflection_index_ + length] = v;

  double reflections = 0;
  for (int j = 0; j < length; ++j)
    reflections += static_cast<double>(coefficients[j]) * input_line_[reflection_index_ + j];
  const float e = static_cast<float>(reflections);

  float combined = 0;
  for (int i = 0; i < 6; ++i) {
    float &cell = combs_[i][(comb_index_ + offsets[i]) % kCombLength];
    const float y = sections_[i].Run(cell, 0, (fs / 2) * 0.15f, 0, FilterSection::kLowPass, fs);
    const float w = 0.7f * y + e;
    cell = w;
    combined += 0.05f * w;
  }

  float &allpass = allpass_line_[(comb_index_ + static_cast<int>(0.006f * fs)) % kCombLength];
  const float g = allpass - 0.7f * combined;
  allpass = 0.7f * g + combined;

  const float delayed = output_line_[reflection_index_];
  output_line_[reflection_index_] = g;
  return (0.5f * delayed + 0.5f * e) * 0.9f + v;
}

float NetworkReverbEffect::Run(float v, int fs) {
  static constexpr int kTaps[4] = {1049, 1193, 1429, 1559};
  float y[4];
  for (int k = 0; k < 4; ++k)
    y[k] = sections_[k].Run(lines_[k].Read(static_cast<float>(kTaps[k])), 0, (fs / 2) * 0.25f, 0,
                            FilterSection::kLowPass, fs);
  const float result = 0.25f * (y[0] + y[1] + y[2] + y[3]) * 0.9f + v;
  constexpr float kFeedback = 0.5f * 0.98f;
  lines_[0].Write((y[1] + y[2]) * kFeedback + v);
  lines_[1].Write((-y[0] - y[3]) * kFeedback + v);
  lines_[2].Write((y[0] - y[3]) * kFeedback + v);
  lines_[3].Write((y[1] - y[2]) * kFeedback + v);
  return result;
}

float SweptFilterEffect::Run(float v, int fs) {
  const float o = oscillator_.Step(9, fs);
  const int stages = SweptFilterStages(fs);
  float y = parallel_ ? 0 : v;
  for (int u = 0; u < stages; ++u) {
    const float f = static_cast<float>(250 << u);
    if (parallel_)
      y += sections_[u].Run(v, f * o + 2 * f, f, 0, FilterSection::kBandPass, fs);
    else
      y = sections_[u].Run(y, f * o + 2 * f, f, 0, FilterSection::kBandStop, fs);
  }
  return 0.99f * y + 0.01f * v;
}

float TremoloEffect::Run(float v, int fs) {
  const float half = 0.5f * v;
  envelope_fast_ += (std::fabs(half) - envelope_fast_) * 0.001f;
  envelope_slow_ += (envelope_fast_ - envelope_slow_) * 0.001f;
  const float o = oscillator_.Step(9, fs);
  float gain = 10 * o * envelope_slow_ + 1;
  if (gain <= 0.01f)
    gain = 0.01f;
  return gain * half;
}

} // namespace webrtc
