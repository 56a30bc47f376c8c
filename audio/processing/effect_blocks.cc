/*
 * Produces effect signals one sample per call, with the state kept in the objects between calls.
 * One shared sine table, filled on first use, serves the oscillator by interpolation and the
 * filter by nearest step. The filter derives its coefficients anew on each call, so its settings
 * may change from sample to sample while s0_ and s1_ carry on.
 */
#include "audio/processing/effect_blocks.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace webrtc {

namespace {

constexpr int kSineSteps = 1023;

const std::array<float, kSineSteps + 1> &SineTable() {
  static const std::array<float, kSineSteps + 1> table = [] {
    std::array<float, kSineSteps + 1> entries{};
    for (int i = 0; i < kSineSteps; ++i)
      entries[i] = static_cast<float>(std::sin(2.0 * M_PI * i / kSineSteps));
    entries[kSineSteps] = 0;
    return entries;
  }();
  return table;
}

} // namespace

float TableSin(float phase) {
  const int step = static_cast<int>(phase / kEffectTwoPi * kSineSteps + 0.5f);
  // The second remainder keeps negative steps inside the table: -1 becomes 1022.
  return SineTable()[((step % kSineSteps) + kSineSteps) % kSineSteps];
}

float TableCos(float phase) { return TableSin(phase + 1.5707964f); }

float DecibelSteps(int steps) {
  constexpr float kOneDecibel = 1.122018f;
  float factor = 1;
  for (int i = 0; i < steps; ++i)
    factor *= kOneDecibel;
  for (int i = 0; i > steps; --i)
    factor /= kOneDecibel;
  return factor;
}

float LowFrequencyOscillator::Step(float rate_hz, int sample_rate_hz) {
  const std::array<float, kSineSteps + 1> &table = SineTable();
  const float position = phase_ * kSineSteps;
  // A wrapped phase can be exactly 1 (from -1, for instance); the clamp then gives step 1022 with
  // fraction 1, which reads the closing zero entry.
  const int i = std::clamp(static_cast<int>(position), 0, kSineSteps - 1);
  const float value = table[i] + (table[i + 1] - table[i]) * (position - i);
  phase_ += rate_hz / sample_rate_hz;
  if (phase_ >= 1)
    phase_ -= std::trunc(phase_);
  else if (phase_ < 0)
    phase_ = phase_ - std::trunc(phase_) + 1;
  return value;
}

void DelayLine::Write(float sample) {
  // Moving backwards puts older samples at higher indices. The second copy lets Read go past
  // kLength without wrapping: its highest cell is 9999 + 9999 + 1 = 19999.
  if (--index_ < 0)
    index_ = kLength - 1;
  line_[index_] = sample;
  line_[index_ + kLength] = sample;
}

float DelayLine::Read(float delay) const {
  const float bounded = std::clamp(delay, 0.0f, static_cast<float>(kLength - 1));
  const int whole = static_cast<int>(bounded);
  const float fraction = bounded - whole;
  return (1 - fraction) * line_[index_ + whole] + fraction * line_[index_ + whole + 1];
}

float FilterSection::Run(float x, float center_hz, float corner_hz, float gain_db, Type type,
                         int sample_rate_hz) {
  const float w = kEffectTwoPi * corner_hz / sample_rate_hz * 0.5f;
  float k = TableSin(w) / TableCos(w);
  // Half the linear gain: at 0 dB h is 0.5, and the peak and shelf sums below give back x.
  const float h = DecibelSteps(static_cast<int>(gain_db)) * 0.5f;
  if (type == kPeak || type == kLowShelf || type == kHighShelf)
    k = k / std::sqrt(h);
  float a = (1 - k) / (1 + k);
  if (type == kLowPass || type == kLowShelf)
    a = -a;

  float allpass;
  if (type == kBandPass || type == kBandStop || type == kPeak) {
    const float p = (x - s0_) * a;
    const float q = x + p;
    const float u = (q - s1_) * -TableCos(kEffectTwoPi * center_hz / sample_rate_hz);
    allpass = s0_ + p;
    s0_ = s1_ + u;
    s1_ = u + q;
  } else {
    const float p = (x - s0_) * a;
    allpass = s0_ + p;
    s0_ = x + p;
  }

  // For a constant input the all-pass output settles at x, so the difference fades to zero: high
  // pass and band pass drop such an input, low pass and band stop keep it.
  switch (type) {
  case kHighPass:
  case kBandPass:
    return (x - allpass) * 0.5f;
  case kLowPass:
  case kBandStop:
    return (x + allpass) * 0.5f;
  case kPeak:
  case kHighShelf:
    return (x - allpass) * h + (x + allpass) * 0.5f;
  case kLowShelf:
    return (x + allpass) * h + (x - allpass) * 0.5f;
  }
  return x;
}

} // namespace webrtc
