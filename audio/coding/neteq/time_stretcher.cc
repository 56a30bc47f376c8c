/*
 * Stretches, shortens or conceals a block of 16-bit audio in place, by repeating or removing one
 * signal period at a time. Samples run through a delay line: the newest `held` entries of the
 * history are still to be played, and the older ones serve only as material for the period search
 * and for repetition. TimeStretch_Process either synthesises audio from the history alone, or
 * tracks the level, fades out earlier concealment, updates the mode credit and then slows down,
 * accelerates or passes the block through. Held audio, credit and previous mode carry over between
 * calls, so the blocks of one stream must go through one state in order.
 */
#include "audio/coding/neteq/time_stretcher.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

using webrtc::neteq::FindPeriod;
using webrtc::neteq::kHistorySamples;
using webrtc::neteq::kMaxPeriodSamples;
using webrtc::neteq::MaxPeriod;
using webrtc::neteq::PeriodEstimate;

namespace {

// ExpandStep rewrites the newest kFadeSamples of the history, so at least that many are kept back
// from the output; a smaller value would let it alter audio that has already been played.
constexpr int kKeptHeld = 16;
constexpr int kFadeSamples = 16;
constexpr int kMaxExpandStep = 440;
// Synthesised audio kept ahead of the output, so that the next step can blend into it.
constexpr int kExpandLead = 32;
// 472 held samples plus an inserted period of at most 440 fill the 912-sample history exactly.
constexpr int kSlowDownIntake = 472;
// Room for two periods of the longest length, 440, which is what a removal needs.
constexpr int kAccelerateIntake = 880;
// Q31, just under 0.75.
constexpr int64_t kSimilarityNeeded = 0x5FFFFFFD;
// A period this quiet (peak below 8 times the threshold) may be stretched however unlike it is.
constexpr int32_t kQuietThreshold = 40;
constexpr int32_t kQuietThresholdFast = 160;
constexpr int32_t kMaxLevel = 16384;

int16_t Saturate16(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

int32_t Peak(const int16_t *samples, int count) {
  int32_t peak = 0;
  for (int n = 0; n < count; ++n)
    peak = std::max(peak, std::abs(int32_t{samples[n]}));
  return peak;
}

// Valid only until `held` or the history changes; with 16 held it points at index 896.
int16_t *HeldStart(TimeStretchState &state) { return state.history + kHistorySamples - state.held; }

// Writes samples behind the held ones; the oldest history falls off the front.
void Append(TimeStretchState &state, const int16_t *input, int count) {
  if (count <= 0)
    return;
  int16_t *history = state.history;
  if (count >= kHistorySamples) {
    std::memcpy(history, input + count - kHistorySamples, sizeof(state.history));
  } else {
    std::memmove(history, history + count, (kHistorySamples - count) * sizeof(int16_t));
    std::memcpy(history + kHistorySamples - count, input, count * sizeof(int16_t));
  }
  state.held = static_cast<int16_t>(std::min(state.held + count, kHistorySamples));
}

// The delay line: `count` input samples go in behind the held ones and the oldest held samples
// come out at `output` (which may overlap the input, at or before it), keeping `keep` held.
int PassThrough(TimeStretchState &state, const int16_t *input, int count, int16_t *output,
                int max_out, int keep) {
  const int held = state.held;
  // With 16 held, 160 coming in and 16 to keep, 160 go out: the 16 held ones and the first 144 of
  // the input.
  const int out = std::max(0, std::min(max_out, held + count - keep));
  const int from_held = std::min(out, held);
  int16_t head[kHistorySamples];
  // The head is saved before Append shifts the history, and written last, because the output may
  // start at the input and would overwrite samples not yet moved.
  std::memcpy(head, HeldStart(state), from_held * sizeof(int16_t));
  Append(state, input, count);
  if (out > from_held)
    std::memmove(output + from_held, input, (out - from_held) * sizeof(int16_t));
  std::memcpy(output, head, from_held * sizeof(int16_t));
  state.held = static_cast<int16_t>(std::min(held + count - out, kHistorySamples));
  return out;
}

// True when the block is a loud onset against the slowly tracked level.
bool TrackLevel(TimeStretchState &state, const int16_t *input, int count, int rate_hz) {
  const int32_t peak = std::min(Peak(input, count), kMaxLevel);
  if (peak == 0)
    return false;
  if (state.level == 0) {
    state.level = static_cast<int16_t>(peak);
  } else if (peak > state.level) {
    // The level falls to a lower peak at once but rises only after more than a second of louder
    // samples. At level 1000, blocks peaking at 3000 count as an onset until the level steps up by
    // 1024 to 2024.
    state.level_counter += count;
    if (state.level_counter > rate_hz) {
      const int32_t rise = state.level < 9 ? 16 : std::min(2 * int32_t{state.level}, 1024);
      state.level = static_cast<int16_t>(std::min(state.level + rise, kMaxLevel));
      state.level_counter = 0;
    }
  } else {
    state.level = static_cast<int16_t>(peak);
    state.level_counter = 0;
  }
  return peak > 2 * int32_t{state.level};
}

// The ramp lasts 64, 128 or 256 samples, which is 8 ms at 8, 16 and 32 kHz.
int NoiseRampShift(int rate_hz) { return rate_hz <= 8000 ? 6 : rate_hz < 32000 ? 7 : 8; }

void StartNoise(TimeStretchState &state, int period) {
  const int16_t *history = state.history;
  const int size = std::min(period, TimeStretchState::kNoiseTableSize);
  std::fill(std::begin(state.noise_table), std::end(state.noise_table), 0);
  for (int i = 0; i < size; ++i) {
    // What differs between the last two periods is the part that does not repeat; it becomes the
    // noise material, cut to the table size for long periods.
    state.noise_table[i] = Saturate16(int32_t{history[kHistorySamples - period + i]} -
                                      history[kHistorySamples - 2 * period + i]);
  }
  state.segment_limit = static_cast<uint8_t>(size);
  state.segment_length = static_cast<uint8_t>(size);
  state.segment_position = 0;
  state.noise_counter = 0;
  state.previous_noise = 0;
  state.noise_delay = state.held;
  // The noise gets the share the repetition gain leaves: the less alike the periods, the louder it
  // is.
  state.noise_gain = static_cast<int32_t>(INT32_MAX - state.similarity);
}

int16_t NextNoise(TimeStretchState &state, int rate_hz) {
  const int length = state.segment_length;
  if (length == 0)
    return 0;
  const int shift = NoiseRampShift(rate_hz);
  int64_t gain;
  if (state.noise_counter < (1 << shift)) {
    ++state.noise_counter;
    gain = (int64_t{state.noise_gain} * state.noise_counter) >> shift;
  } else {
    // After the ramp each sample takes off a rounded 1/256 of the gain at shift 6, and 1/1024 at
    // shift 8.
    const int64_t decay = (int64_t{state.noise_gain} + (1 << (shift + 1))) >> (shift + 2);
    state.noise_gain = static_cast<int32_t>(std::max<int64_t>(state.noise_gain - decay, 0));
    gain = state.noise_gain;
  }
  const int h = state.segment_position;
  // Blends a forward reading of the table with a backward one, so a segment starts at entry 0 and
  // ends close to it. Segments of different lengths therefore join without a jump.
  const int32_t value = (h * int32_t{state.noise_table[length - h - 1]} +
                         (length - h) * int32_t{state.noise_table[h]}) /
                        length;
  if (++state.segment_position >= length) {
    state.noise_seed = state.noise_seed * 69069u + 1234567u;
    const int limit = state.segment_limit;
    const int shortest = std::max(limit / 2, 1);
    // A new length between half the limit and the limit, such as 40 to 80 for a limit of 80, keeps
    // the noise from sounding periodic. It is drawn from the upper bits because the low bits of
    // such a generator repeat quickly.
    state.segment_length =
        static_cast<uint8_t>(shortest + (state.noise_seed >> 16) % (limit - shortest + 1));
    state.segment_position = 0;
  }
  const int32_t scaled = static_cast<int32_t>((value * (gain >> 16)) >> 15);
  state.previous_noise = Saturate16((scaled + 3 * int32_t{state.previous_noise}) / 4);
  return state.previous_noise;
}

// Adds the shaped noise to concealment samples, once the real samples held at its start passed.
void AddNoise(TimeStretchState &state, int16_t *samples, int count, int rate_hz) {
  for (int n = 0; n < count; ++n) {
    if (state.noise_delay > 0) {
      --state.noise_delay;
      continue;
    }
    samples[n] = Saturate16(int32_t{samples[n]} + NextNoise(state, rate_hz));
  }
}

// How much faster the repeated period fades with each sample. The fade is counted in samples and
// a period holds more of them at higher rates: 32 periods' worth at 8 kHz, divided by the cube of
// the rate's multiple of 8 kHz, makes it last as many milliseconds at every rate.
int32_t DecayIncrement(int period, int rate_hz) {
  const int multiple = std::max(rate_hz / 8000, 1);
  // A period of 80 at 8 kHz gives 2560, and 160 at 16 kHz gives 640; from full similarity both
  // fade out in about 162 ms.
  return std::max(32 * period / (multiple * multiple * multiple), 1);
}

// One expand step of at most kMaxExpandStep samples: the last period is repeated with a
// fading gain and the shaped noise takes over.
int ExpandStep(TimeStretchState &state, int16_t *output, int wanted, int rate_hz, bool continuing) {
  int16_t *x = state.history;
  if (!continuing) {
    const PeriodEstimate estimate = FindPeriod(x, rate_hz);
    state.last_period = static_cast<int16_t>(estimate.period);
    state.similarity = estimate.similarity;
    StartNoise(state, estimate.period);
    state.decay_step = 0;
  }
  const int period = std::clamp<int>(state.last_period, 1, kMaxPeriodSamples);
  constexpr int kBlendStart = kHistorySamples - kFadeSamples;

  int32_t gain = state.similarity >> 16;
  // The gap between the last sample before the blend and its prediction, with four fraction bits.
  // Added to the predictions and shrunk by a quarter each sample, it avoids a step where the
  // repetition takes over.
  int32_t offset = (x[kBlendStart - 1] - gain * x[kBlendStart - 1 - period] / 32768) * 16;
  for (int o = 0; o < kFadeSamples; ++o) {
    const int t = kBlendStart + o;
    const int32_t predicted = offset / 16 + gain * x[t - period] / 32768;
    x[t] = Saturate16((o * predicted + (kFadeSamples - o) * int32_t{x[t]}) / kFadeSamples);
    offset -= offset / 4;
  }

  // With 160 wanted and 16 held, 176 samples are made, 160 go out and 32 stay. At most 440 + 32 =
  // 472 are made, so writing starts no earlier than index 440 and reaching back a period of 440
  // stays inside the history.
  const int needed = wanted - state.held + kExpandLead;
  if (needed > 0) {
    std::memmove(x, x + needed, (kHistorySamples - needed) * sizeof(int16_t));
    for (int t = kHistorySamples - needed; t < kHistorySamples; ++t) {
      gain = state.similarity >> 16;
      x[t] = Saturate16(gain * x[t - period] / 32768 + offset / 16);
      offset -= offset / 4;
      // The amount taken off grows with every sample, so the gain falls slowly at first and then
      // ever faster.
      state.similarity = std::max(state.similarity - state.decay_step, 0);
      state.decay_step =
          std::min(state.decay_step + DecayIncrement(period, rate_hz), state.similarity);
    }
    state.held = static_cast<int16_t>(std::min(state.held + needed, kHistorySamples));
  }
  const int out = PassThrough(state, nullptr, 0, output, wanted, kKeptHeld);
  // Noise goes into the output only; in the history it would be repeated with the period and build
  // up.
  AddNoise(state, output, out, rate_hz);
  return out;
}

int Expand(TimeStretchState &state, int16_t *samples, int wanted, int rate_hz) {
  // Only the first step after another mode searches for a period; later ones repeat synthesised
  // audio and must keep the running fade and noise.
  bool continuing = state.previous_mode == TimeStretchMode::kExpand;
  int produced = 0;
  while (produced < wanted) {
    const int step = std::min(kMaxExpandStep, wanted - produced);
    const int got = ExpandStep(state, samples + produced, step, rate_hz, continuing);
    continuing = true;
    if (got <= 0)
      break;
    produced += got;
  }
  state.previous_mode = TimeStretchMode::kExpand;
  return produced;
}

// Concealment held at the end of an expand fades into the first input samples and is dropped.
void LeaveExpand(TimeStretchState &state, int16_t *input, int count, int rate_hz) {
  int16_t *held = HeldStart(state);
  // These samples were held back without noise, so it is added here to match what was already
  // played.
  AddNoise(state, held, state.held, rate_hz);
  const int fade = std::min({count, kFadeSamples, int{state.held}});
  for (int i = 0; i < fade; ++i)
    input[i] = static_cast<int16_t>(
        ((i + 1) * int32_t{input[i]} + (fade - 1 - i) * int32_t{held[i]}) / fade);
  state.held = 0;
}

// Whether a period of `period` samples may be repeated or removed now.
bool StretchAllowed(TimeStretchState &state, int period, int32_t quiet_threshold, int rate_hz) {
  const int64_t quarter = std::max(rate_hz / 4, 1);
  // The demand on similarity drops as credit grows. At 8 kHz it stays near 0.75 up to 250 samples
  // of credit, is about 0.375 at 1250 and almost zero from 2250.
  const int64_t credit = std::min<int64_t>(quarter, int64_t{state.mode_credit} - rate_hz / 32);
  const int64_t needed =
      kSimilarityNeeded - std::max<int64_t>(credit, 0) * (kSimilarityNeeded / quarter);
  if (state.similarity >= needed)
    return true;
  state.last_period = 0;
  return Peak(state.history + kHistorySamples - period, period) < 8 * quiet_threshold;
}

int SlowDown(TimeStretchState &state, int16_t *samples, int count, int max_out, int rate_hz,
             bool loud_onset) {
  int intake = 0;
  // A further period is inserted only after the extra samples of the last one have drained from
  // the delay line.
  if (state.held <= kKeptHeld && state.mode_credit >= 0) {
    intake = std::min(count, kSlowDownIntake - state.held);
    Append(state, samples, intake);
    const PeriodEstimate estimate = FindPeriod(state.history, rate_hz);
    // The search keeps to kMaxPeriodSamples; the clamp lets the compiler see that the copy below
    // fits `repeated`.
    const int period = std::clamp(estimate.period, 1, kMaxPeriodSamples);
    state.last_period = static_cast<int16_t>(period);
    state.similarity = estimate.similarity;
    if (!loud_onset && StretchAllowed(state, period, kQuietThreshold, rate_hz)) {
      int16_t *x = state.history;
      int16_t repeated[kMaxPeriodSamples];
      // Copied before the fade below changes these samples.
      std::memcpy(repeated, x + kHistorySamples - period, period * sizeof(int16_t));
      const int fade = std::min<int>(period, state.held);
      // The fade ends on the sample just before the last period, which the copied period naturally
      // follows. It touches only held samples, since earlier ones have been played.
      for (int i = 0; i < fade; ++i) {
        const int t = kHistorySamples - fade + i;
        x[t] = static_cast<int16_t>(
            ((fade - 1 - i) * int32_t{x[t]} + (i + 1) * int32_t{x[t - period]}) / fade);
      }
      Append(state, repeated, period);
      state.mode_credit = -1;
    }
  }
  return PassThrough(state, samples + intake, count - intake, samples, max_out, kKeptHeld);
}

int Accelerate(TimeStretchState &state, int16_t *samples, int count, int max_out, int rate_hz,
               TimeStretchMode mode, bool loud_onset, bool continuation) {
  const int intake = std::min(count, std::max(0, kAccelerateIntake - state.held));
  Append(state, samples, intake);
  const PeriodEstimate estimate = FindPeriod(state.history, rate_hz);
  const int period = estimate.period;
  state.last_period = static_cast<int16_t>(period);
  state.similarity = estimate.similarity;
  const bool fast = mode == TimeStretchMode::kAccelerateFast;
  bool removed = false;
  // Both the period that is rewritten and the one that is dropped must still be unplayed.
  if (state.held >= period + std::max(period, kFadeSamples) && state.mode_credit >= 0 &&
      (fast || !loud_onset) &&
      StretchAllowed(state, period, fast ? kQuietThresholdFast : kQuietThreshold, rate_hz)) {
    int16_t *x = state.history;
    const int start = kHistorySamples - 2 * period;
    // Fades the older period into the newer one and ends on the newest sample, so the next input
    // still fits after the last period is dropped.
    for (int i = 0; i < period; ++i) {
      x[start + i] = static_cast<int16_t>(
          ((period - 1 - i) * int32_t{x[start + i]} + (i + 1) * int32_t{x[start + period + i]}) /
          period);
    }
    std::memmove(x + period, x, (kHistorySamples - period) * sizeof(int16_t));
    std::fill(x, x + period, 0);
    state.held = static_cast<int16_t>(state.held - period);
    state.mode_credit = -1;
    removed = true;
  }
  const int search_room = MaxPeriod(rate_hz);
  // Holding back a longest period lets later calls gather enough audio for a removal. At 8 kHz
  // that is 106 + 16 = 122 samples; after removing a period of 40 it drops to 16.
  int keep = search_room + kKeptHeld;
  if (removed)
    keep = continuation ? kKeptHeld : keep - std::min(3 * period, search_room);
  const int out = PassThrough(state, samples + intake, count - intake, samples, max_out, keep);
  // A continuation ends with its first removal; until then the next normal call tries again.
  state.previous_mode = continuation && removed ? TimeStretchMode::kNormal : mode;
  return out;
}

} // namespace

// `samples` needs room for the larger of `count` and `max_out`. In expand mode its content is not
// read and `count` is the number of samples wanted. Returns the number written.
int TimeStretch_Process(TimeStretchState *state, int16_t *samples, int count, int max_out,
                        int rate_hz, TimeStretchMode mode) {
  count = std::max(count, 0);
  max_out = std::max(max_out, 0);
  rate_hz = std::max(rate_hz, 1);
  if (mode == TimeStretchMode::kExpand)
    return Expand(*state, samples, std::min(count, max_out), rate_hz);

  const bool loud_onset = TrackLevel(*state, samples, count, rate_hz);
  const TimeStretchMode previous = state->previous_mode;
  // Normal play after an acceleration that has not just removed a period keeps accelerating, so
  // that the audio held back for it is shortened before the delay line drains.
  const bool continuation =
      mode == TimeStretchMode::kNormal && state->mode_credit >= 0 &&
      (previous == TimeStretchMode::kAccelerate || previous == TimeStretchMode::kAccelerateFast);
  if (continuation)
    mode = TimeStretchMode::kAccelerate;
  if (previous == TimeStretchMode::kExpand)
    LeaveExpand(*state, samples, count, rate_hz);

  // Credit counts the samples spent in one mode, up to two seconds. A stretch sets it to -1, so a
  // repeated call without input cannot stretch again.
  if (mode == previous)
    state->mode_credit = std::min(state->mode_credit + count, 2 * rate_hz);
  else
    state->mode_credit = 0;
  // This floor also lifts the -1 left by a removal, so fast mode may remove a period on every
  // call, with the needed similarity at most about 0.47.
  if (mode == TimeStretchMode::kAccelerateFast)
    state->mode_credit = std::max(state->mode_credit, rate_hz / 8);

  switch (mode) {
  case TimeStretchMode::kSlowDown:
    state->previous_mode = mode;
    return SlowDown(*state, samples, count, max_out, rate_hz, loud_onset);
  case TimeStretchMode::kAccelerate:
  case TimeStretchMode::kAccelerateFast:
    return Accelerate(*state, samples, count, max_out, rate_hz, mode, loud_onset, continuation);
  case TimeStretchMode::kNormal:
  case TimeStretchMode::kExpand:
    break;
  }
  state->previous_mode = TimeStretchMode::kNormal;
  return PassThrough(*state, samples, count, samples, max_out, kKeptHeld);
}
