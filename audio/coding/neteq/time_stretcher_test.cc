/*
 * Drives the stretcher with synthetic tones, silence and pseudo-random noise and judges it mostly
 * by counting samples: what was fed, less what came out and what is still held, shows how much a
 * mode added or removed. A Stretcher keeps one state across calls and appends what each call
 * returns to a single record, so the tests can look at joins between blocks as well as at lengths.
 * Tones keep their phase from block to block, so an unusually large step between neighbouring
 * output samples means a bad join.
 */
#include "audio/coding/neteq/time_stretcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 8000;
constexpr int kBlock = 80; // 10 ms
constexpr double kPi = 3.14159265358979323846;

// `first` sets the phase: a call for samples 80 to 159 continues one for 0 to 79 without a jump.
// Keep `amplitude` within 32767, or the rounded value no longer fits 16 bits.
std::vector<int16_t> Tone(double hz, double amplitude, int rate, int first, int count) {
  std::vector<int16_t> samples(static_cast<size_t>(count));
  for (int n = 0; n < count; ++n)
    samples[static_cast<size_t>(n)] =
        static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * hz * (first + n) / rate)));
  return samples;
}

// Serves as a click detector: a badly joined period shows up as a step larger than the tone itself
// makes. Fewer than two samples give 0.
int LargestStep(const std::vector<int16_t> &samples) {
  int largest = 0;
  for (size_t n = 1; n < samples.size(); ++n)
    largest = std::max(largest, std::abs(samples[n] - samples[n - 1]));
  return largest;
}

// Needs a positive `count`, since 0 would divide zero by zero. A sine of amplitude 8000 gives
// about 5657, which the tests below approximate as 8000 * 0.7.
double Rms(const int16_t *samples, int count) {
  double sum = 0;
  for (int n = 0; n < count; ++n)
    sum += static_cast<double>(samples[n]) * samples[n];
  return std::sqrt(sum / count);
}

// A stretcher and everything it put out.
class Stretcher {
public:
  // The explicit `state_()` zeroes the state, which is what makes it a fresh one; without it the
  // plain struct would start with indeterminate values.
  Stretcher() : state_() {}

  int Run(TimeStretchMode mode, std::vector<int16_t> input, int max_out, int rate = kRate) {
    const int count = static_cast<int>(input.size());
    // Processing is in place, so the buffer must hold the larger of input and output. `count` is
    // read before this resize, which keeps the padding from being taken as input.
    input.resize(static_cast<size_t>(std::max(count, max_out)));
    const int out = TimeStretch_Process(&state_, input.data(), count, max_out, rate, mode);
    EXPECT_GE(out, 0);
    EXPECT_LE(out, max_out);
    output_.insert(output_.end(), input.begin(), input.begin() + out);
    return out;
  }
  // The zeros passed in are just room for the result: in expand mode the length says how many
  // samples to synthesise.
  int Expand(int wanted, int rate = kRate) {
    return Run(TimeStretchMode::kExpand, std::vector<int16_t>(static_cast<size_t>(wanted)), wanted,
               rate);
  }

  // Plays a tone block by block; `first` counts the tone's samples.
  void PlayTone(TimeStretchMode mode, int blocks, double hz, double amplitude, int rate = kRate,
                int block = kBlock, int max_out = 0) {
    // A `max_out` of 0 stands for four blocks of room, enough for a repeated period to come out at
    // once. A test that wants no room at all has to call Run directly.
    for (int i = 0; i < blocks; ++i) {
      Run(mode, Tone(hz, amplitude, rate, fed_, block), max_out > 0 ? max_out : 4 * block, rate);
      fed_ += block;
    }
  }

  const std::vector<int16_t> &output() const { return output_; }
  TimeStretchState &state() { return state_; }
  int fed() const { return fed_; }

private:
  TimeStretchState state_;
  std::vector<int16_t> output_;
  // Samples of tone fed so far. Run and Expand leave it alone, so a tone resumed after concealment
  // continues at the phase where it stopped.
  int fed_ = 0;
};

// At 8000 Hz, 20 blocks of 80 are 1600 samples in and 1584 out. The delay is 16 samples whatever
// the rate, so it lasts 2 ms here but a third of a millisecond at 48000 Hz.
TEST(TimeStretcherTest, NormalModeDelaysBy16SamplesAtEveryRate) {
  for (int rate : {8000, 16000, 32000, 48000}) {
    Stretcher stretcher;
    const int block = rate / 100;
    stretcher.PlayTone(TimeStretchMode::kNormal, 20, 440, 10000, rate, block);
    // The newest 16 samples stay held; everything before them comes out unchanged.
    EXPECT_EQ(stretcher.output(), Tone(440, 10000, rate, 0, 20 * block - 16)) << rate;
    EXPECT_EQ(stretcher.state().held, 16) << rate;
  }
}

TEST(TimeStretcherTest, SlowDownRepeatsOnePeriodOnceWhileItIsHeld) {
  Stretcher stretcher;
  stretcher.PlayTone(TimeStretchMode::kNormal, 20, 100, 8000);
  const size_t before = stretcher.output().size();
  // Output limited to the input's length: the repeated period stays held.
  stretcher.PlayTone(TimeStretchMode::kSlowDown, 10, 100, 8000, kRate, kBlock, kBlock);
  // The 16 samples of normal delay plus one 80-sample period of 100 Hz at 8000 Hz. Ten slow-down
  // blocks added a single period, so a waiting repetition blocks further ones.
  EXPECT_EQ(stretcher.state().held, 16 + 80);
  // Back to normal with room: the extra period comes out, and nothing else was added.
  stretcher.PlayTone(TimeStretchMode::kNormal, 1, 100, 8000);
  // Eleven blocks went in after `before` was taken, ten slowed and one normal, so 880 samples plus
  // the 80 repeated ones make 960.
  EXPECT_EQ(stretcher.output().size() - before, static_cast<size_t>(11 * kBlock + 80));
  EXPECT_EQ(stretcher.state().held, 16);
  // The tone's own steepest step is about 628. The 2 extra allow for rounding where the repeated
  // period is blended in.
  EXPECT_LE(LargestStep(stretcher.output()), LargestStep(Tone(100, 8000, kRate, 0, 80)) + 2);
}

// The pitch search keeps to kMaxPeriodSamples at every rate, also for tones whose period is
// longer, so a slow-down repeats at most that many samples: the copy it repeats from holds no
// more (under AddressSanitizer a longer one reads past it).
TEST(TimeStretcherTest, SlowDownRepeatsAtMostTheLongestPeriodAtAnyRate) {
  struct Case {
    int rate;
    double hz;
  };
  // The first four tones have periods of 400, about 533, 800 and 960 samples; the last two have
  // about 440 and exactly 24. Together they cover long, fractional and very short periods.
  const Case cases[] = {{8000, 20},  {16000, 30},    {32000, 40},
                        {48000, 50}, {48000, 109.1}, {48000, 2000}};
  for (const Case &test : cases) {
    SCOPED_TRACE(std::to_string(test.rate) + " Hz, tone " + std::to_string(test.hz));
    Stretcher stretcher;
    const int block = test.rate / 100;
    stretcher.PlayTone(TimeStretchMode::kNormal, 20, test.hz, 8000, test.rate, block);
    int repeated = 0;
    for (int i = 0; i < 10; ++i) {
      const int held_before = stretcher.state().held;
      const int fed_before = stretcher.fed();
      // Output as long as the input: whatever a repetition adds stays held.
      stretcher.PlayTone(TimeStretchMode::kSlowDown, 1, test.hz, 8000, test.rate, block, block);
      // With output capped at the input's length, growth of the held part is exactly what a
      // repetition inserted in this block.
      const int added = stretcher.state().held - held_before;
      EXPECT_EQ(block, stretcher.fed() - fed_before);
      EXPECT_GE(added, 0);
      EXPECT_LE(added, webrtc::neteq::kMaxPeriodSamples);
      EXPECT_LE(stretcher.state().last_period, webrtc::neteq::kMaxPeriodSamples);
      repeated += added;
    }
    // Guards against a test that passes because nothing was ever repeated, which would satisfy the
    // upper bounds above trivially.
    EXPECT_GT(repeated, 0);
    EXPECT_LE(stretcher.state().held, webrtc::neteq::kHistorySamples);
  }
}

TEST(TimeStretcherTest, AccelerateSkipsLoudOnsetsUnlessFast) {
  struct Case {
    std::string name;
    TimeStretchMode mode;
    double quiet_amplitude; // the level tracked before the loud part
    bool expect_removal;
  };
  // The quiet lead-in sets the level the stretcher has tracked. Going from amplitude 1000 to 8000
  // must stop the plain accelerate mode from cutting, while the fast mode cuts regardless.
  const std::vector<Case> cases = {
      {"steady level, accelerate", TimeStretchMode::kAccelerate, 8000, true},
      {"loud onset, accelerate", TimeStretchMode::kAccelerate, 1000, false},
      {"loud onset, accelerate fast", TimeStretchMode::kAccelerateFast, 1000, true},
  };
  for (const Case &test : cases) {
    Stretcher stretcher;
    stretcher.PlayTone(TimeStretchMode::kNormal, 20, 100, test.quiet_amplitude);
    const int fed_before = stretcher.fed();
    const size_t out_before = stretcher.output().size();
    const int held_before = stretcher.state().held;
    stretcher.PlayTone(test.mode, 4, 100, 8000);
    const int fed = stretcher.fed() - fed_before;
    const int out = static_cast<int>(stretcher.output().size() - out_before);
    // Sample balance: what was held before plus what was fed must either have come out or still be
    // held, and the rest was removed. Leaving out either held count would mistake delay for
    // removal.
    const int removed = fed + held_before - out - stretcher.state().held;
    if (test.expect_removal) {
      EXPECT_GT(removed, 0) << test.name;
      EXPECT_EQ(removed % 80, 0) << test.name;
    } else {
      EXPECT_EQ(removed, 0) << test.name;
    }
    // The change of amplitude adds no step of its own: the 1600 samples before it are 20 full
    // periods, so the louder tone starts at a zero crossing.
    EXPECT_LE(LargestStep(stretcher.output()), LargestStep(Tone(100, 8000, kRate, 0, 80)) + 2)
        << test.name;
  }
}

TEST(TimeStretcherTest, AccelerateRemovesOnePeriodPerEpisodeUntilCreditGrows) {
  Stretcher stretcher;
  stretcher.PlayTone(TimeStretchMode::kNormal, 20, 200, 6000);
  const int fed_before = stretcher.fed();
  const size_t out_before = stretcher.output().size();
  stretcher.PlayTone(TimeStretchMode::kAccelerate, 3, 200, 6000);
  stretcher.PlayTone(TimeStretchMode::kNormal, 3, 200, 6000);
  const int fed = stretcher.fed() - fed_before;
  const int out = static_cast<int>(stretcher.output().size() - out_before);
  // One 40-sample period (or a multiple of it) left the stream; none of the input was lost.
  const int removed = fed + 16 - out - stretcher.state().held;
  // A result of 0 would pass the multiple-of-40 check below, so removal has to be asserted
  // separately.
  EXPECT_GT(removed, 0);
  EXPECT_EQ(removed % 40, 0);
  EXPECT_LE(LargestStep(stretcher.output()), LargestStep(Tone(200, 6000, kRate, 0, 80)) + 2);
}

TEST(TimeStretcherTest, ExpandAfterSilenceIsSilentAndAfterAToneFades) {
  Stretcher silent;
  silent.Run(TimeStretchMode::kNormal, std::vector<int16_t>(kBlock * 10, 0), kBlock * 10);
  // Concealment returns the full length asked for, 2400 samples here, even when the history holds
  // nothing but zeros.
  EXPECT_EQ(silent.Expand(kBlock * 30), kBlock * 30);
  EXPECT_TRUE(std::all_of(silent.output().begin(), silent.output().end(),
                          [](int16_t s) { return s == 0; }));

  for (int rate : {8000, 16000, 48000}) {
    Stretcher tone;
    const int block = rate / 100;
    tone.PlayTone(TimeStretchMode::kNormal, 20, 200, 8000, rate, block);
    const size_t played = tone.output().size();
    for (int i = 0; i < 30; ++i)
      EXPECT_EQ(tone.Expand(block, rate), block) << rate;
    // Taken after the last Expand, because appending to the record can reallocate it and leave an
    // earlier pointer dangling.
    const int16_t *concealed = tone.output().data() + played;
    // The first 10 ms continue the tone; later blocks fall in level.
    EXPECT_GT(Rms(concealed, block), 8000 * 0.7 * 0.6) << rate;
    double previous = Rms(concealed, block);
    // Compares blocks 50 ms apart, not neighbours, and allows 1 for rounding. The last one looked
    // at is block 25, which must be below 1120, a fifth of the tone's level.
    for (int i = 5; i < 30; i += 5) {
      const double level = Rms(concealed + i * block, block);
      EXPECT_LE(level, previous + 1) << rate << " block " << i;
      previous = level;
    }
    EXPECT_LT(previous, 8000 * 0.7 * 0.2) << rate;
    // Concealment gets half as much again as the tone's own steepest step, a looser bound than for
    // the other modes.
    EXPECT_LE(LargestStep(tone.output()), LargestStep(Tone(200, 8000, rate, 0, block)) * 3 / 2)
        << rate;
  }
}

TEST(TimeStretcherTest, ExpandFadesOverTheSameTimeAtEveryRate) {
  // The 10 ms block in which a concealed tone falls below half its level; the fade runs in
  // samples, so it must scale with the rate to last as long.
  auto half_level_block = [](int rate) {
    Stretcher tone;
    const int block = rate / 100;
    tone.PlayTone(TimeStretchMode::kNormal, 20, 200, 8000, rate, block);
    const size_t played = tone.output().size();
    for (int i = 0; i < 40; ++i)
      tone.Expand(block, rate);
    const int16_t *concealed = tone.output().data() + played;
    int at = 0;
    // The bound on `at` comes first so that no block past the 40 concealed ones is read. A tone
    // that never falls below 2800 yields 40.
    while (at < 40 && Rms(concealed + at * block, block) >= 8000 * 0.7 / 2)
      ++at;
    return at;
  };
  const int narrowband = half_level_block(8000);
  // The first five blocks, 50 ms, must stay at or above half level, so a fade that is merely
  // equally fast at all rates does not pass.
  EXPECT_GE(narrowband, 5);
  for (int rate : {16000, 32000, 48000})
    EXPECT_NEAR(half_level_block(rate), narrowband, 2) << rate << " Hz";
}

TEST(TimeStretcherTest, ExpandAfterNoiseAddsDecayingNoise) {
  Stretcher stretcher;
  std::vector<int16_t> noise(kBlock * 20);
  uint32_t seed = 7;
  for (int16_t &sample : noise) {
    // A fixed seed and wrapping unsigned arithmetic give the same noise on each run. The upper
    // bits are used because the low bits of such a generator repeat quickly; 0 to 4000 less 2000
    // gives -2000 to 2000.
    seed = seed * 1103515245u + 12345u;
    sample = static_cast<int16_t>(static_cast<int>((seed >> 16) % 4001) - 2000);
  }
  stretcher.Run(TimeStretchMode::kNormal, noise, static_cast<int>(noise.size()));
  const size_t played = stretcher.output().size();
  stretcher.Expand(kBlock * 40);
  const int16_t *concealed = stretcher.output().data() + played;
  EXPECT_GT(Rms(concealed, kBlock), 100);
  EXPECT_LT(Rms(concealed + 39 * kBlock, kBlock), Rms(concealed, kBlock) / 4);
}

TEST(TimeStretcherTest, LeavingExpandCrossFadesOver16Samples) {
  Stretcher stretcher;
  stretcher.PlayTone(TimeStretchMode::kNormal, 20, 100, 8000);
  stretcher.Expand(kBlock);
  const int held = stretcher.state().held;
  // The loop below reads 16 concealment samples, so fewer would run past the copy. They are copied
  // before the next Run because that call changes the history.
  ASSERT_GE(held, 16);
  // A pure tone leaves a zero noise table, so the held samples fade in as they are.
  std::vector<int16_t> concealment(stretcher.state().history + 912 - held,
                                   stretcher.state().history + 912);
  const size_t before = stretcher.output().size();
  stretcher.Run(TimeStretchMode::kNormal, std::vector<int16_t>(kBlock, 4000), 4 * kBlock);
  const std::vector<int16_t> out(stretcher.output().begin() + static_cast<long>(before),
                                 stretcher.output().end());
  // The held concealment adds no length: it overlaps the start of the new input, and the newest 16
  // of the 80 input samples stay held, leaving 64.
  ASSERT_EQ(out.size(), static_cast<size_t>(kBlock - 16));
  // The weights sum to 16: the first sample is 1 part new and 15 parts old, the last is entirely
  // new at 4000.
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(out[static_cast<size_t>(i)],
              ((i + 1) * 4000 + (15 - i) * concealment[static_cast<size_t>(i)]) / 16)
        << i;
  EXPECT_TRUE(std::all_of(out.begin() + 16, out.end(), [](int16_t s) { return s == 4000; }));
}

TEST(TimeStretcherTest, OutputNeverExceedsTheRoomGiven) {
  struct Case {
    TimeStretchMode mode;
    int count;
    int max_out;
  };
  const std::vector<Case> cases = {
      {TimeStretchMode::kNormal, 960, 10},       {TimeStretchMode::kSlowDown, 960, 0},
      {TimeStretchMode::kAccelerate, 5760, 100}, {TimeStretchMode::kAccelerateFast, 5760, 5760},
      {TimeStretchMode::kExpand, 2000, 300},     {TimeStretchMode::kNormal, 0, 100},
  };
  // One stretcher serves all rounds, so each case also starts from whatever the case before it
  // left behind, such as concealment followed by a call with no input.
  Stretcher stretcher;
  for (int round = 0; round < 3; ++round) {
    for (const Case &test : cases) {
      std::vector<int16_t> input = Tone(300, 20000, 48000, 0, test.count);
      const int out = stretcher.Run(test.mode, input, test.max_out, 48000);
      EXPECT_LE(out, test.max_out);
      EXPECT_LE(stretcher.state().held, 912);
      EXPECT_GE(stretcher.state().held, 0);
    }
  }
}

} // namespace
