#include "audio/processing/time_domain_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/processing/reverb_coefficients.h"
#include "audio/processing/time_domain_effect_slot.h"
#include "audio/processing/voice_effect_kind.h"

namespace webrtc {
namespace {

std::vector<int16_t> RunSlot(int kind, std::vector<int16_t> samples, int rate) {
  TimeDomainEffectSlot slot;
  for (size_t start = 0; start < samples.size(); start += 128)
    slot.Run(kind, samples.data() + start,
             static_cast<int>(std::min<size_t>(128, samples.size() - start)), rate);
  return samples;
}

std::vector<int16_t> Impulse(int length, int16_t value) {
  std::vector<int16_t> samples(length, 0);
  samples[0] = value;
  return samples;
}

TEST(TimeDomainEffectsTest, DelayEffectsRepeatTheInputAtHalfAmplitude) {
  struct Case {
    const char *name;
    int kind;
    int rate;
    int delay;
  };
  const Case cases[] = {
      {"echo at 16 kHz", kEffectEcho, 16000, 800},
      {"slapback at 16 kHz", kEffectSlapback, 16000, 400},
      {"echo at 8 kHz", kEffectEcho, 8000, 400},
      {"slapback at 48 kHz", kEffectSlapback, 48000, 1200},
  };
  for (const Case &c : cases) {
    const std::vector<int16_t> out = RunSlot(c.kind, Impulse(2 * c.delay + 10, 20000), c.rate);
    EXPECT_EQ(10000, out[0]) << c.name;
    EXPECT_EQ(10000, out[c.delay]) << c.name;
    for (int i = 1; i < static_cast<int>(out.size()); ++i) {
      if (i == c.delay)
        continue;
      ASSERT_EQ(0, out[i]) << c.name << " sample " << i;
    }
  }
}

TEST(TimeDomainEffectsTest, RectifiersAndPlainSlots) {
  struct Case {
    const char *name;
    int kind;
    int16_t in;
    int16_t out;
  };
  const Case cases[] = {
      {"half-wave negative full scale", kEffectHalfWaveRectifier, -32768, 0},
      {"half-wave positive", kEffectHalfWaveRectifier, 1234, 1234},
      {"full-wave negative full scale saturates", kEffectFullWaveRectifier, -32768, 32767},
      {"full-wave negative", kEffectFullWaveRectifier, -1234, 1234},
      {"no effect", kEffectNone, -32768, -32768},
      {"spectral kind runs as none", kEffectOldPhone, 4321, 4321},
      {"unknown kind runs as none", 99, -7, -7},
  };
  for (const Case &c : cases) {
    const std::vector<int16_t> out = RunSlot(c.kind, std::vector<int16_t>(128, c.in), 16000);
    EXPECT_EQ(c.out, out[127]) << c.name;
  }
}

// Within the response, before any comb or output line has come round, an impulse comes out as
// 0.45 times the reflection response, whose length depends on the rate.
TEST(TimeDomainEffectsTest, ReverbUsesTheResponseOfItsRate) {
  struct Case {
    int rate;
    const float *coefficients;
    int length;
  };
  const Case cases[] = {
      {16000, kReverbCoefficients683, 683},
      {32000, kReverbCoefficients1366, 1366},
      {44100, kReverbCoefficients2048, 2048},
      {48000, kReverbCoefficients2048, 2048},
  };
  const float amplitude = 16384;
  for (const Case &c : cases) {
    const std::vector<int16_t> out =
        RunSlot(kEffectMoorerReverb, Impulse(c.length + 1, 16384), c.rate);
    for (int j = 1; j < c.length; ++j)
      ASSERT_NEAR(0.45f * c.coefficients[j] * amplitude, out[j], 1.01)
          << "rate " << c.rate << " tap " << j;
  }
}

// The designed responses: dense, peaking near 0.1 and decaying.
TEST(TimeDomainEffectsTest, ReverbResponsesAreDenseAndDecaying) {
  struct Case {
    const float *coefficients;
    int length;
  };
  for (const Case &c : {Case{kReverbCoefficients2048, 2048}, Case{kReverbCoefficients1366, 1366},
                        Case{kReverbCoefficients683, 683}}) {
    int zeros = 0;
    float peak = 0;
    double first_quarter = 0, last_quarter = 0;
    for (int j = 0; j < c.length; ++j) {
      zeros += c.coefficients[j] == 0;
      peak = std::max(peak, std::fabs(c.coefficients[j]));
      if (j < c.length / 4)
        first_quarter += c.coefficients[j] * c.coefficients[j];
      if (j >= c.length - c.length / 4)
        last_quarter += c.coefficients[j] * c.coefficients[j];
    }
    EXPECT_LE(zeros, c.length / 100) << c.length;
    EXPECT_GT(peak, 0.05f) << c.length;
    EXPECT_LT(peak, 0.11f) << c.length;
    EXPECT_GT(first_quarter, 10 * last_quarter) << c.length;
  }
  EXPECT_FLOAT_EQ(0.050628f, kReverbCoefficients2048[0]);
  EXPECT_FLOAT_EQ(0.012664f, kReverbCoefficients1366[0]);
  EXPECT_FLOAT_EQ(-0.023315f, kReverbCoefficients683[0]);
}

TEST(TimeDomainEffectsTest, SweptFiltersHaveStagesBelowAQuarterOfTheRate) {
  struct Case {
    int rate;
    int stages;
  };
  for (const Case &c : {Case{8000, 3}, Case{16000, 4}, Case{32000, 5}, Case{48000, 5}})
    EXPECT_EQ(c.stages, SweptFilterStages(c.rate)) << c.rate;
}

double WindowRms(const std::vector<int16_t> &samples, int start, int length) {
  double sum = 0;
  for (int i = start; i < start + length; ++i)
    sum += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(sum / length);
}

TEST(TimeDomainEffectsTest, TremoloOfSilenceIsSilentAndALoudToneSwingsMoreAsTheEnvelopeRises) {
  const std::vector<int16_t> silence =
      RunSlot(kEffectTremolo, std::vector<int16_t>(16000, 0), 16000);
  EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](int16_t s) { return s == 0; }));

  const int rate = 16000;
  std::vector<int16_t> tone(4 * rate);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<int16_t>(30000 * std::sin(2 * M_PI * 1000 * i / rate));
  const std::vector<int16_t> out = RunSlot(kEffectTremolo, tone, rate);
  // The loudest and quietest 5 ms within one 9 Hz period.
  auto range = [&](int start) {
    double lowest = 1e9, highest = 0;
    for (int w = start; w < start + rate / 9 - 80; w += 40) {
      lowest = std::min(lowest, WindowRms(out, w, 80));
      highest = std::max(highest, WindowRms(out, w, 80));
    }
    return std::make_pair(lowest, highest);
  };
  const auto first_period = range(0);
  const auto late_period = range(3 * rate);
  const double dry = 0.5 * 30000 / std::sqrt(2.0);
  EXPECT_LT(first_period.second, 1.6 * dry);
  EXPECT_GT(late_period.second, 2.2 * dry);
  EXPECT_LT(late_period.first, 0.1 * dry);
}

std::vector<float> Noise(int length) {
  std::vector<float> samples(length);
  uint32_t state = 7;
  for (float &s : samples) {
    state = state * 1103515245u + 12345u;
    s = static_cast<int16_t>(state >> 16) / 32768.0f;
  }
  return samples;
}

// One chorus's output depends on its input alone, never on what other choruses have run.
TEST(TimeDomainEffectsTest, ChorusesWalkIndependently) {
  const int rate = 16000;
  const std::vector<float> input = Noise(rate);
  std::vector<float> alone;
  ChorusEffect first;
  for (float v : input)
    alone.push_back(first.Run(v, rate));

  struct Case {
    const char *name;
    int others;
  };
  for (const Case &c : {Case{"after another chorus ran", 0}, Case{"beside one other", 1},
                        Case{"beside three others", 3}}) {
    ChorusEffect chorus;
    std::vector<ChorusEffect> others(c.others);
    for (size_t i = 0; i < input.size(); ++i) {
      for (ChorusEffect &other : others)
        other.Run(input[i], rate);
      ASSERT_EQ(alone[i], chorus.Run(input[i], rate)) << c.name << " sample " << i;
    }
  }
}

TEST(TimeDomainEffectsTest, EveryEffectStaysBoundedOnLoudNoise) {
  for (int kind = kEffectChorus; kind <= kEffectWahWah; ++kind) {
    for (int rate : {8000, 16000, 32000, 48000}) {
      std::vector<int16_t> noise(rate / 2);
      uint32_t state = 1;
      for (int16_t &s : noise) {
        state = state * 1103515245u + 12345u;
        s = static_cast<int16_t>(state >> 16);
      }
      const std::vector<int16_t> out = RunSlot(kind, noise, rate);
      // Saturation is allowed, silence is not: every effect passes some signal.
      EXPECT_GT(WindowRms(out, rate / 4, rate / 4), 100) << "kind " << kind << " rate " << rate;
    }
  }
}

} // namespace
} // namespace webrtc
