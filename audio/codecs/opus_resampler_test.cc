/*
 * Checks the two resamplers against measurements instead of stored output. The first test
 * evaluates the two coefficient tables directly; the others push sine tones through
 * OpusResampler_Up and OpusResampler_Down and compare level or waveform with what an ideal
 * converter would give. Each run starts from a zeroed OpusResamplerState, so measurements skip the
 * start, where the history still holds zeros.
 */
#include "audio/codecs/opus_resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/codecs/opus_resampler_coefficients.h"

namespace webrtc {
namespace {

std::vector<int16_t> Tone(double frequency, int rate, double amplitude, int count) {
  std::vector<int16_t> samples(count);
  for (int n = 0; n < count; ++n) {
    samples[n] =
        static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * n / rate)));
  }
  return samples;
}

// `from` skips start-up samples in both the sum and the divisor; it must be below samples.size(),
// or the division is by zero.
double Rms(const std::vector<int16_t> &samples, size_t from) {
  double sum = 0;
  for (size_t n = from; n < samples.size(); ++n) {
    sum += double(samples[n]) * samples[n];
  }
  return std::sqrt(sum / (samples.size() - from));
}

// Gain in dB of the prototype at `frequency` (Hz at the 96000 Hz intermediate rate).
double PrototypeGainDb(const int32_t *prototype, double dc_gain, double frequency) {
  double re = 0, im = 0;
  // One bin of a Fourier transform, computed directly: the hypotenuse of the cosine and sine sums
  // is the filter's magnitude at this frequency, whatever its phase.
  for (int n = 0; n < 155; ++n) {
    re += prototype[n] * std::cos(2 * M_PI * frequency / 96000 * n);
    im += prototype[n] * std::sin(2 * M_PI * frequency / 96000 * n);
  }
  // The taps are Q15, so dc_gain * 32768 is the level that counts as 0 dB.
  return 20 * std::log10(std::hypot(re, im) / (dc_gain * 32768));
}

TEST(OpusResamplerTest, PrototypesHaveTheirResponseAndDcGain) {
  struct Prototype {
    const char *name;
    const int32_t *taps;
    double dc_gain;
  };
  // 96000 Hz is three times 32000 and twice 48000. Raising the rate by inserting zeros divides the
  // level by that factor, so the taps must sum to 3 * 32768 = 98304 going up and 2 * 32768 = 65536
  // going down.
  const Prototype prototypes[] = {{"3/2", kUpsampleBy3Over2, 3}, {"2/3", kDownsampleBy2Over3, 2}};
  for (const Prototype &p : prototypes) {
    int64_t sum = 0;
    for (int n = 0; n < 155; ++n) {
      sum += p.taps[n];
      // Symmetry gives every frequency the same delay, (155 - 1) / 2 = 77 samples at 96000 Hz; the
      // fixed delay in the round-trip test relies on it.
      EXPECT_EQ(p.taps[n], p.taps[154 - n]) << p.name << " is symmetric at " << n;
    }
    EXPECT_NEAR(p.dc_gain * 32768, sum, 8) << p.name;
    for (double f = 0; f <= 14000; f += 500) {
      EXPECT_NEAR(0, PrototypeGainDb(p.taps, p.dc_gain, f), 0.1) << p.name << " at " << f;
    }
    // 16000 Hz is half the lower of the two rates; the response passes through half amplitude
    // there, between the flat band and the stop band.
    EXPECT_NEAR(-6, PrototypeGainDb(p.taps, p.dc_gain, 16000), 0.5) << p.name;
    for (double f = 17000; f <= 48000; f += 250) {
      EXPECT_LT(PrototypeGainDb(p.taps, p.dc_gain, f), -50) << p.name << " at " << f;
    }
  }
}

TEST(OpusResamplerTest, TonesPassAndAliasesStop) {
  struct Case {
    double frequency;
    bool up;
    double min_gain_db;
    double max_gain_db;
  };
  const Case cases[] = {
      {1000, true, -0.2, 0.2},
      {7000, true, -0.2, 0.2},
      {13000, true, -0.3, 0.3},
      {1000, false, -0.2, 0.2},
      {10000, false, -0.2, 0.2},
      {14000, false, -0.3, 0.3},
      // Above 16 kHz the 48000 Hz input cannot pass to 32000 Hz: it would alias.
      {19000, false, -200, -45},
      {22000, false, -200, -45},
  };
  for (const Case &c : cases) {
    OpusResamplerState state = {};
    const int in_rate = c.up ? 32000 : 48000;
    const std::vector<int16_t> input = Tone(c.frequency, in_rate, 10000, 4800);
    // 4800 * 3 / 2 = 7200 samples up, 4800 * 2 / 3 = 3200 down.
    std::vector<int16_t> output(c.up ? 7200 : 3200);
    if (c.up) {
      OpusResampler_Up(&state, input.data(), 4800, output.data());
    } else {
      OpusResampler_Down(&state, input.data(), 4800, output.data());
    }
    // The first 400 output samples cover the delay and the filling of the history. The floor of
    // 1e-3 keeps log10 away from zero: a fully silent output reads about -137 dB, still inside the
    // -200 limit.
    const double gain = 20 * std::log10(std::max(Rms(output, 400), 1e-3) / Rms(input, 0));
    EXPECT_GE(gain, c.min_gain_db) << c.frequency << (c.up ? " up" : " down");
    EXPECT_LE(gain, c.max_gain_db) << c.frequency << (c.up ? " up" : " down");
  }
}

// Every window starts at the oldest of the 155 history samples, so each direction lags by most
// of the history on top of the prototype's own delay: 387 samples at 96000 Hz up and 232 down,
// 206 1/3 samples at 32000 Hz for the round trip.
TEST(OpusResamplerTest, RoundTripOf640SamplesComesBackDelayed) {
  constexpr double kDelay = 619.0 / 3;
  // Takes a real-valued position because the delay is not a whole number of samples. Four tones of
  // 6000 peak at 24000 at most, so nothing clips.
  auto signal = [](double n) {
    double value = 0;
    for (double f : {300.0, 1100.0, 3700.0, 9000.0}) {
      value += 6000 * std::sin(2 * M_PI * f * n / 32000);
    }
    return value;
  };
  std::vector<int16_t> input(6400);
  for (size_t n = 0; n < input.size(); ++n) {
    input[n] = static_cast<int16_t>(std::lround(signal(n)));
  }
  OpusResamplerState up = {};
  OpusResamplerState down = {};
  std::vector<int16_t> output;
  // Blocks of 640 become 960 and then 640 again; the two states carry the history across block
  // borders, where a lost sample would show up as noise.
  for (size_t start = 0; start < input.size(); start += 640) {
    int16_t at48[960];
    int16_t back[640];
    OpusResampler_Up(&up, input.data() + start, 640, at48);
    OpusResampler_Down(&down, at48, 960, back);
    output.insert(output.end(), back, back + 640);
  }
  ASSERT_EQ(input.size(), output.size());
  double energy = 0, noise = 0;
  for (size_t n = 640; n < output.size(); ++n) {
    const double expected = signal(n - kDelay);
    energy += expected * expected;
    noise += (output[n] - expected) * (output[n] - expected);
  }
  // 50 dB means the error energy stays below 1/100000 of the signal's.
  EXPECT_GT(10 * std::log10(energy / noise), 50);
}

} // namespace
} // namespace webrtc
