// The sample-by-sample voice effects. Each takes one sample as a float of full scale 1 at a
// sample rate in Hz and answers one sample; its memory starts at rest when constructed. Owned by
// one effect slot on the capture (or recording) thread.
#ifndef AUDIO_PROCESSING_TIME_DOMAIN_EFFECTS_H_
#define AUDIO_PROCESSING_TIME_DOMAIN_EFFECTS_H_

#include <cstdint>

#include "audio/processing/effect_blocks.h"

namespace webrtc {

// Four taps whose delays wander on a random walk of the chorus's own, so that one call's effect
// never depends on another's.
class ChorusEffect {
public:
  float Run(float v, int fs);

private:
  float NextRandom();

  DelayLine line_;
  float walk_[4] = {};
  uint32_t random_state_ = 0;
};

// Echo and slapback: the input repeated once after a fixed delay.
class EchoEffect {
public:
  explicit EchoEffect(int delay_ms) : delay_ms_(delay_ms) {}
  float Run(float v, int fs);

private:
  int delay_ms_;
  DelayLine line_;
};

class EnhancerEffect {
public:
  float Run(float v, int fs);

private:
  FilterSection sections_[5];
};

class ExciterEffect {
public:
  float Run(float v, int fs);

private:
  FilterSection sections_[2];
};

class FlangerEffect {
public:
  float Run(float v, int fs);

private:
  DelayLine line_;
  LowFrequencyOscillator oscillator_;
};

// The reverb with early reflections: a dense reflection response, six recirculating combs and
// an all-pass.
class MoorerReverbEffect {
public:
  float Run(float v, int fs);

private:
  static constexpr int kMaxReflections = 2048;
  static constexpr int kCombLength = 1024;
  // Written twice, at i and i + the response length, so the response reads one contiguous run.
  float input_line_[2 * kMaxReflections] = {};
  float output_line_[kMaxReflections] = {};
  int reflection_index_ = 0;
  float combs_[6][kCombLength] = {};
  float allpass_line_[kCombLength] = {};
  int comb_index_ = 0;
  FilterSection sections_[6];
};

// Four delay lines fed back into each other through low-pass sections.
class NetworkReverbEffect {
public:
  float Run(float v, int fs);

private:
  DelayLine lines_[4];
  FilterSection sections_[4];
};

// Stages at 250, 500, 1000, ... Hz while four times the stage stays within half the rate (at
// most five).
int SweptFilterStages(int fs);

// Phaser (stages in series) and wah-wah (stages in parallel): band filters swept at 9 Hz.
class SweptFilterEffect {
public:
  explicit SweptFilterEffect(bool parallel) : parallel_(parallel) {}
  float Run(float v, int fs);

private:
  bool parallel_;
  LowFrequencyOscillator oscillator_;
  FilterSection sections_[5];
};

class TremoloEffect {
public:
  float Run(float v, int fs);

private:
  LowFrequencyOscillator oscillator_;
  float envelope_fast_ = 0;
  float envelope_slow_ = 0;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_TIME_DOMAIN_EFFECTS_H_
