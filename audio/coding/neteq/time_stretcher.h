// The signal half of the audio jitter buffer: every block of decoded samples passes through a
// short delay line that can also repeat a pitch period (slow down), remove one (accelerate) or
// synthesise audio from the last period with shaped noise when nothing arrived (expand). 16-bit
// integer arithmetic on mono samples at the decoder's rate. Used on the playout thread only.
#ifndef AUDIO_CODING_NETEQ_TIME_STRETCHER_H_
#define AUDIO_CODING_NETEQ_TIME_STRETCHER_H_

#include <cstdint>

#include "audio/coding/neteq/period_search.h"

enum class TimeStretchMode : uint8_t {
  kNormal = 0,
  kExpand = 1,
  kSlowDown = 2,
  kAccelerate = 3,
  kAccelerateFast = 4,
};

// Zero-initialised is the fresh state.
struct TimeStretchState {
  static constexpr int kNoiseTableSize = 80;

  // Differences between the last two pitch periods when concealment started.
  int16_t noise_table[kNoiseTableSize];
  uint32_t noise_seed;
  int32_t noise_counter; // samples of noise since concealment started
  int32_t noise_gain;    // Q31
  int16_t previous_noise;
  int16_t noise_delay; // real samples still to pass before noise is added
  uint8_t segment_limit;
  uint8_t segment_position;
  uint8_t segment_length;

  int32_t similarity;  // Q31
  int32_t decay_step;  // how fast the repetition fades, per sample
  int32_t mode_credit; // input samples handled in the current mode; -1 right after a stretch

  int16_t held; // written into the history but not yet output; the newest samples
  int16_t last_period;
  int16_t level;
  int32_t level_counter; // samples; a second of them exceeds 16 bits at 48000 Hz
  TimeStretchMode previous_mode;

  // Played samples followed by the held ones, newest last.
  int16_t history[webrtc::neteq::kHistorySamples];
};

// Modes other than expand take `count` samples at `samples` and write up to `max_out` samples
// back there. Expand writes `count` samples of concealment (at most `max_out`). Returns the number
// of samples written. `samples` must have room for the larger of `count` and `max_out`.
int TimeStretch_Process(TimeStretchState *state, int16_t *samples, int count, int max_out,
                        int rate_hz, TimeStretchMode mode);

#endif // AUDIO_CODING_NETEQ_TIME_STRETCHER_H_
