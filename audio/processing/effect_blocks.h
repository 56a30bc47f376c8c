// The building blocks of the time-domain voice effects: a tabulated sine, a low-frequency
// oscillator, a doubled delay line and a tabulated first- or second-order all-pass section.
// Plain values owned by one effect slot on the capture (or recording) thread.
#ifndef AUDIO_PROCESSING_EFFECT_BLOCKS_H_
#define AUDIO_PROCESSING_EFFECT_BLOCKS_H_

#include <cstdint>

namespace webrtc {

constexpr float kEffectTwoPi = 6.2831855f;

// Sine and cosine looked up in a 1023-step table, rounded to the nearest step.
float TableSin(float phase);
float TableCos(float phase);
// One decibel step (1.122018) applied `steps` times, dividing for negative counts.
float DecibelSteps(int steps);

class LowFrequencyOscillator {
public:
  // The sine at the current phase (interpolated in the table), then the phase moves on by
  // rate_hz / sample_rate_hz.
  float Step(float rate_hz, int sample_rate_hz);

private:
  float phase_ = 0;
};

// 10,000 samples written twice so that any read is one contiguous pair of cells.
class DelayLine {
public:
  void Write(float sample);
  // The sample `delay` samples before the newest one, linearly interpolated; delays beyond the
  // line's length read its oldest sample.
  float Read(float delay) const;

private:
  static constexpr int kLength = 10000;
  float line_[2 * kLength] = {};
  int index_ = 0;
};

class FilterSection {
public:
  enum Type {
    kLowPass = 0,
    kHighPass = 1,
    kBandPass = 2,
    kBandStop = 3,
    kPeak = 4,
    kLowShelf = 5,
    kHighShelf = 6,
  };

  // `center_hz` is used by the second-order types, `gain_db` (whole decibels) by the peak and
  // shelf types.
  float Run(float x, float center_hz, float corner_hz, float gain_db, Type type,
            int sample_rate_hz);

private:
  float s0_ = 0;
  float s1_ = 0;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_EFFECT_BLOCKS_H_
