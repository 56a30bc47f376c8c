/*
 * Feeds sine tones and constant buffers through the resampler and checks the level, noise, delay
 * and sample counts of what comes out. Tone makes the input, PushWhole converts it in one call,
 * and FitTone measures a single frequency in the result. Several tests give two resamplers the
 * same input cut up differently and demand identical samples, which needs filter state and
 * leftover input to survive from call to call. The others pin down which configurations, lengths
 * and rooms are accepted and which are refused with -1.
 */
#include "audio/processing/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace webrtc {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The phase is zero at sample 0, and FitTone's delay is measured against that. At 16000 Hz a 250
// Hz tone repeats every 64 samples and peaks at sample 16. The amplitude has to stay within 32767
// for the cast to hold.
std::vector<int16_t> Tone(int rate, double frequency, double amplitude, int samples) {
  std::vector<int16_t> tone(samples);
  for (int i = 0; i < samples; ++i)
    tone[i] =
        static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * frequency * i / rate)));
  return tone;
}

struct ToneFit {
  double amplitude;
  double snr_db;
  // Of the output behind the input, modulo one period.
  double delay_ms;
};

// Least-squares fit of a sine at `frequency` over samples from `begin` to a whole number of
// periods.
ToneFit FitTone(const std::vector<int16_t> &y, int rate, double frequency, int begin) {
  const double omega = 2 * kPi * frequency / rate;
  const int period = static_cast<int>(std::lround(rate / frequency));
  // A partial period would leak into both sums. 24000 samples at 48000 Hz with begin 2400 leave
  // 21600; a 250 Hz period is 192 samples, so 112 periods, or 21504 samples, are used.
  const int length = (static_cast<int>(y.size()) - begin) / period * period;
  double sine = 0, cosine = 0;
  // The index counts from the start of the output, not from begin, so the fitted phase stays
  // relative to the first input sample.
  for (int n = begin; n < begin + length; ++n) {
    sine += y[n] * std::sin(omega * n);
    cosine += y[n] * std::cos(omega * n);
  }
  // A squared sine averages one half over whole periods, so twice the mean product is the
  // amplitude of each component.
  sine *= 2.0 / length;
  cosine *= 2.0 / length;
  double signal = 0, residual = 0;
  for (int n = begin; n < begin + length; ++n) {
    const double fit = sine * std::sin(omega * n) + cosine * std::cos(omega * n);
    signal += fit * fit;
    residual += (y[n] - fit) * (y[n] - fit);
  }
  // The fitted tone is A sin(wn + p) with sine = A cos p and cosine = A sin p. Late output has a
  // negative p, hence the minus sign: p = -pi/8 at 250 Hz gives 0.25 ms.
  double delay = -std::atan2(cosine, sine) / (2 * kPi * frequency) * 1000.0;
  const double period_ms = 1000.0 / frequency;
  // Delays are small and never negative: only a rounding below zero wraps.
  while (delay < 0)
    delay += period_ms;
  // Undoes the wrap for a delay that was really zero: at 250 Hz the period is 4 ms, so 3.99
  // becomes -0.01 and can be compared with 0.00.
  if (delay > period_ms - 0.1)
    delay -= period_ms;
  // The floor under the residual keeps a perfect fit, such as an all-zero remainder, from dividing
  // by zero.
  return {std::hypot(sine, cosine), 10 * std::log10(signal / std::max(residual, 1e-9)), delay};
}

std::vector<int16_t> PushWhole(Resampler &resampler, const std::vector<int16_t> &in, int room) {
  std::vector<int16_t> out(room);
  // If the push fails and leaves the length at -1, the result is an empty vector; the EXPECT
  // records the failure but does not stop the test.
  int length = -1;
  EXPECT_EQ(0, resampler.Push(in.data(), static_cast<int>(in.size()), out.data(), room, length));
  out.resize(std::max(length, 0));
  return out;
}

// Each rate pair converts half a second twice, once in a single push and once in fifty 10 ms
// pushes. The two outputs must match sample for sample, and the single-push output is then fitted
// for level, noise and delay.
TEST(ResamplerTest, EveryModeFiltersATonePerBlockAsInOneGo) {
  struct Case {
    int in_hz;
    int out_hz;
    // The chain's group delay as measured on a 250 Hz tone.
    double delay_ms;
  };
  // One pair per conversion mode, in mode order.
  const Case cases[] = {
      {16000, 16000, 0.00}, {8000, 16000, 0.19},  {16000, 48000, 0.31}, {8000, 32000, 0.28},
      {8000, 48000, 0.50},  {4000, 48000, 0.87},  {32000, 48000, 0.17}, {8000, 44000, 0.51},
      {16000, 44000, 0.32}, {16000, 22000, 0.25}, {11000, 16000, 0.38}, {11000, 32000, 0.47},
      {16000, 8000, 0.13},  {48000, 16000, 0.22}, {32000, 8000, 0.19},  {48000, 8000, 0.35},
      {48000, 4000, 0.60},  {48000, 32000, 0.14}, {44000, 8000, 0.37},  {44000, 16000, 0.24},
      {22000, 16000, 0.24}, {44000, 48000, 1.09}, {48000, 44000, 1.00},
  };
  constexpr double kFrequency = 250;
  constexpr double kAmplitude = 10000;
  for (const Case &c : cases) {
    const std::string name = std::to_string(c.in_hz) + " to " + std::to_string(c.out_hz);
    const std::vector<int16_t> in = Tone(c.in_hz, kFrequency, kAmplitude, c.in_hz / 2);
    Resampler whole;
    ASSERT_EQ(0, whole.Reset(c.in_hz, c.out_hz, kResamplerSynchronous)) << name;
    // The room given is one second, twice what half a second of input needs, so the returned
    // length and not the room decides the size.
    const std::vector<int16_t> one_shot = PushWhole(whole, in, c.out_hz);
    ASSERT_EQ(static_cast<size_t>(c.out_hz / 2), one_shot.size()) << name;

    Resampler blocks;
    ASSERT_EQ(0, blocks.Reset(c.in_hz, c.out_hz, kResamplerSynchronous)) << name;
    std::vector<int16_t> by_block;
    const int block = c.in_hz / 100;
    for (size_t done = 0; done < in.size(); done += block) {
      std::vector<int16_t> out(c.out_hz / 100);
      int length = 0;
      ASSERT_EQ(0, blocks.Push(in.data() + done, block, out.data(), c.out_hz / 100, length))
          << name;
      ASSERT_EQ(c.out_hz / 100, length) << name;
      by_block.insert(by_block.end(), out.begin(), out.end());
    }
    // Exact equality is meant: a stage that lost its filter state between blocks would differ at
    // the block edges.
    EXPECT_EQ(one_shot, by_block) << name;

    // The first 50 ms are left out so that the filters' start from silence does not count as
    // noise.
    const ToneFit fit = FitTone(one_shot, c.out_hz, kFrequency, c.out_hz / 20);
    EXPECT_NEAR(kAmplitude, fit.amplitude, kAmplitude * 0.05) << name;
    EXPECT_GT(fit.snr_db, 70) << name;
    EXPECT_NEAR(c.delay_ms, fit.delay_ms, 0.03) << name;
  }
}

// Attenuation of what falls outside the band the lower rate can carry: the image of a tone near
// the top of 44 kHz in 48 kHz output, and the alias of a 23 kHz tone in 44 kHz output.
TEST(ResamplerTest, ElevenToTwelveStagesAttenuateTheirStopBand) {
  struct Case {
    int in_hz;
    int out_hz;
    double tone_hz;
    double unwanted_hz;
  };
  // The unwanted frequencies are reflections about the lower rate: 44000 - 20500 = 23500 for the
  // image and 44000 - 23000 = 21000 for the alias.
  const Case cases[] = {{44000, 48000, 20500, 23500}, {48000, 44000, 23000, 21000}};
  constexpr double kAmplitude = 20000;
  for (const Case &c : cases) {
    Resampler resampler;
    ASSERT_EQ(0, resampler.Reset(c.in_hz, c.out_hz, kResamplerSynchronous));
    const std::vector<int16_t> out =
        PushWhole(resampler, Tone(c.in_hz, c.tone_hz, kAmplitude, c.in_hz / 5), c.out_hz);
    // All the frequencies here are multiples of 500 Hz, so both tones repeat every 96 samples at
    // 48000 Hz and every 88 at 44000 Hz. The fitted span holds 90 such stretches (8640 or 7920
    // samples), which keeps the wanted tone from leaking into the fit of the unwanted one.
    const ToneFit unwanted = FitTone(out, c.out_hz, c.unwanted_hz, c.out_hz / 50);
    EXPECT_LT(20 * std::log10(unwanted.amplitude / kAmplitude), -60)
        << c.in_hz << " to " << c.out_hz;
  }
}

// One resampler is reconfigured again and again, so each Reset also has to replace whatever the
// previous one left behind.
TEST(ResamplerTest, ConfigurationAndBlockRules) {
  Resampler resampler;
  EXPECT_EQ(kResamplerInvalid, resampler.type());
  std::vector<int16_t> in(960, 100), out(2000);
  int length = 0;
  ASSERT_EQ(0, resampler.Reset(48000, 16000, kResamplerSynchronous));
  EXPECT_EQ(0, resampler.Push(in.data(), 480, out.data(), 2000, length));
  EXPECT_EQ(160, length);
  // This conversion works in blocks of 480 input samples, and 470 is not a whole number of them.
  EXPECT_EQ(-1, resampler.Push(in.data(), 470, out.data(), 2000, length));
  EXPECT_EQ(-1, resampler.Push(in.data(), 480, out.data(), 159, length)) << "room too small";
  EXPECT_EQ(-1, resampler.Push(in.data(), -480, out.data(), 2000, length));

  // 44100 is refused although 44000 converts to both of these rates. The failed Reset also drops
  // the working 48000 to 16000 setup, so the type turns invalid and the next Push fails.
  for (int out_hz : {48000, 16000}) {
    EXPECT_EQ(-1, resampler.Reset(44100, out_hz, kResamplerSynchronous)) << out_hz;
    EXPECT_EQ(kResamplerInvalid, resampler.type());
    EXPECT_EQ(-1, resampler.Push(in.data(), 441, out.data(), 2000, length));
  }
  EXPECT_EQ(-1, resampler.Reset(16000, 8000, 0x30)) << "unknown type";
  EXPECT_EQ(-1, resampler.Reset(0, 8000, kResamplerSynchronous));

  ASSERT_EQ(0, resampler.Reset(8000, 16000, kResamplerSynchronous));
  EXPECT_EQ(0, resampler.Push(in.data(), 7, out.data(), 2000, length)) << "any length";
  EXPECT_EQ(14, length);

  // Mode 0 refuses too little room like every other mode, and writes nothing.
  ASSERT_EQ(0, resampler.Reset(16000, 16000, kResamplerSynchronous));
  // The marker value shows whether the refused push below touched the output.
  out.assign(out.size(), -5);
  EXPECT_EQ(-1, resampler.Push(in.data(), 160, out.data(), 159, length));
  EXPECT_EQ(-5, out[0]);
  EXPECT_EQ(0, resampler.Push(in.data(), 160, out.data(), 160, length));
  EXPECT_EQ(160, length);

  // Stereo lengths count both channels: 320 samples are 160 per channel, which become 480 per
  // channel, or 960 in all. Room for 958 is one sample per channel short.
  ASSERT_EQ(0, resampler.Reset(16000, 48000, kResamplerSynchronousStereo));
  EXPECT_EQ(0, resampler.Push(in.data(), 320, out.data(), 960, length));
  EXPECT_EQ(960, length);
  EXPECT_EQ(-1, resampler.Push(in.data(), 320, out.data(), 958, length));
}

// ResetIfNeeded keeps the filter state when nothing changed: the output continues as if the
// buffers had been pushed in one go.
TEST(ResamplerTest, ResetIfNeededKeepsFilteringContinuously) {
  const std::vector<int16_t> in = Tone(16000, 700, 8000, 640);
  Resampler once;
  ASSERT_EQ(0, once.Reset(16000, 32000, kResamplerSynchronous));
  const std::vector<int16_t> expected = PushWhole(once, in, 1280);

  Resampler twice;
  std::vector<int16_t> got;
  for (int half = 0; half < 2; ++half) {
    ASSERT_EQ(0, twice.ResetIfNeeded(16000, 32000, kResamplerSynchronous));
    // Each half is 320 samples, 20 ms at 16000 Hz. A reset before the second half would start its
    // filter from zeros and change the samples after the join.
    const std::vector<int16_t> part(in.begin() + half * 320, in.begin() + half * 320 + 320);
    const std::vector<int16_t> out = PushWhole(twice, part, 640);
    got.insert(got.end(), out.begin(), out.end());
  }
  EXPECT_EQ(expected, got);
  // 16000 and 16999 are the same kHz: still no reset.
  ASSERT_EQ(0, twice.ResetIfNeeded(16999, 32000, kResamplerSynchronous));
  EXPECT_EQ(kResamplerSynchronous, twice.type());
}

TEST(ResamplerTest, AsynchronousInsertAndPull) {
  Resampler resampler;
  ASSERT_EQ(0, resampler.Reset(44000, 48000, kResamplerAsynchronous));
  // One sample more than the 440 of a 10 ms block, so that something is left over.
  std::vector<int16_t> in(441, 1000), out(480);
  EXPECT_EQ(0, resampler.Insert(in.data(), 441));
  EXPECT_EQ(480, resampler.available()) << "440 converted, one kept";
  EXPECT_EQ(0, resampler.Pull(out.data(), 480));
  // The pull before took all 480 samples, so even one more is refused.
  EXPECT_EQ(-1, resampler.Pull(out.data(), 1));
  EXPECT_EQ(-1, resampler.Pull(out.data(), -1));
  EXPECT_EQ(-1, resampler.Insert(in.data(), -1));

  ASSERT_EQ(0, resampler.Reset(16000, 48000, kResamplerSynchronous));
  EXPECT_EQ(-1, resampler.Insert(in.data(), 160)) << "synchronous type";
  ASSERT_EQ(0, resampler.Reset(16000, 48000, kResamplerAsynchronousStereo));
  EXPECT_EQ(-1, resampler.Insert(in.data(), 160)) << "stereo type";
}

TEST(ResamplerTest, UnevenInsertsGiveTheSamplesOfWholeBlocks) {
  const std::vector<int16_t> in = Tone(16000, 440, 9000, 1600);
  Resampler whole, uneven;
  ASSERT_EQ(0, whole.Reset(16000, 48000, kResamplerAsynchronous));
  ASSERT_EQ(0, uneven.Reset(16000, 48000, kResamplerAsynchronous));
  for (size_t done = 0; done < in.size(); done += 160)
    ASSERT_EQ(0, whole.Insert(in.data() + done, 160));
  // The sizes add up to 1600, ten blocks of 160, but cut across the block edges: 1 and 159 make up
  // one block together, and 333 is two blocks and 13 samples over.
  const int sizes[] = {1, 159, 333, 7, 500, 600};
  size_t done = 0;
  for (int size : sizes) {
    ASSERT_EQ(0, uneven.Insert(in.data() + done, size));
    done += size;
  }
  ASSERT_EQ(in.size(), done);
  ASSERT_EQ(4800, whole.available());
  ASSERT_EQ(4800, uneven.available());
  std::vector<int16_t> a(4800), b(4800);
  ASSERT_EQ(0, whole.Pull(a.data(), 4800));
  ASSERT_EQ(0, uneven.Pull(b.data(), 4800));
  // Equal counts alone would not show samples lost, repeated or swapped at a join.
  EXPECT_EQ(a, b);
}

TEST(ACMResamplerTest, TenMillisecondBlocks) {
  ACMResampler resampler;
  std::vector<int16_t> in(960, 300), out(960);
  // The result counts samples per channel: 960 stereo samples at 48000 Hz give 160 per channel, so
  // 320 are written.
  EXPECT_EQ(160, resampler.Resample10Msec(in.data(), 48000, out.data(), 16000, 2));
  EXPECT_EQ(480, resampler.Resample10Msec(in.data(), 16000, out.data(), 48000, 1));
  EXPECT_EQ(320, resampler.Resample10Msec(in.data(), 32000, out.data(), 32000, 2));
  // Index 639 is the last sample of 320 stereo pairs. The two earlier calls wrote at most 480
  // samples, so the 300 found here must come from the equal-rate call.
  EXPECT_EQ(300, out[639]);
  EXPECT_EQ(-1, resampler.Resample10Msec(in.data(), 44100, out.data(), 48000, 1));
  EXPECT_EQ(-1, resampler.Resample10Msec(in.data(), 16000, out.data(), 48000, 3));
}

} // namespace
} // namespace webrtc
