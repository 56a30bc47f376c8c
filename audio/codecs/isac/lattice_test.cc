#include "audio/codecs/isac/lattice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace webrtc {
namespace {

constexpr int kFrame = kIsacLatticeSubframes * kIsacLatticeSubframeLength;

struct Envelope {
  std::vector<int16_t> rc;
  int32_t gains[12];
};

// Per sub-frame reflection coefficients drawn within +-`reach` and gains around `gain`.
Envelope MakeEnvelope(int order, int reach, int32_t gain, std::mt19937 &random) {
  std::uniform_int_distribution<int> coefficient(-reach, reach);
  Envelope envelope;
  for (int i = 0; i < kIsacLatticeSubframes * order; ++i) {
    envelope.rc.push_back(static_cast<int16_t>(coefficient(random)));
  }
  for (int i = 0; i < 12; ++i) {
    envelope.gains[i] = gain + 997 * i;
  }
  return envelope;
}

// MA then AR with the same envelope returns the input, frame after frame (the states carry
// across frames), for both orders and bands and for quiet and loud signals.
TEST(IsacLatticeTest, ArUndoesMa) {
  struct Case {
    int order;
    int band;
    int reach;
    int32_t gain;
    int amplitude;
  };
  const Case cases[] = {
      {12, 0, 12000, 131072, 4000},
      {6, 1, 20000, 131072, 3000},
      {12, 1, 12000, 400000, 1000},
      {6, 0, 20000, 40000, 300},
  };
  std::mt19937 random(7);
  for (const Case &c : cases) {
    std::vector<int32_t> maState(c.order + 1, 0);
    std::vector<int16_t> arState(c.order + 1, 0);
    int worst = 0;
    for (int frame = 0; frame < 4; ++frame) {
      const Envelope envelope = MakeEnvelope(c.order, c.reach, c.gain, random);
      std::vector<int16_t> input(kFrame);
      std::uniform_int_distribution<int> sample(-c.amplitude, c.amplitude);
      for (int16_t &x : input) {
        x = static_cast<int16_t>(sample(random));
      }
      std::vector<int16_t> whitened(kFrame);
      IsacDsp_LatticeMa(c.order, maState.data(), input.data(), envelope.rc.data(), envelope.gains,
                        c.band, whitened.data());
      const std::vector<int32_t> received(whitened.begin(), whitened.end());
      std::vector<int16_t> restored(kFrame);
      IsacDsp_LatticeAr(c.order, arState.data(), received.data(), envelope.rc.data(),
                        envelope.gains, c.band, restored.data());
      for (int n = 0; n < kFrame; ++n) {
        worst = std::max(worst, std::abs(restored[n] - input[n]));
      }
    }
    // The AR side keeps 16-bit values, so each stage's rounding reaches the output amplified
    // by the envelope.
    EXPECT_LE(worst, 8) << "order " << c.order << " band " << c.band;
  }
}

// With all coefficients 0 both filters are the gain and its inverse, which saturate at the
// int16 limits.
TEST(IsacLatticeTest, ZeroCoefficientsApplyTheGainWithSaturation) {
  const std::vector<int16_t> rc(kIsacLatticeSubframes * 6, 0);
  int32_t gains[12];
  std::fill(gains, gains + 12, 4 * 131072);
  std::vector<int16_t> input(kFrame, 1000);
  input[10] = 20000;
  input[11] = -20000;
  std::vector<int32_t> state(7, 0);
  std::vector<int16_t> out(kFrame);
  IsacDsp_LatticeMa(6, state.data(), input.data(), rc.data(), gains, 0, out.data());
  // cth of 0 is 32767, so the gain is a hair below 4.
  EXPECT_NEAR(out[0], 4000, 2);
  EXPECT_EQ(out[10], 32767);
  EXPECT_EQ(out[11], -32768);
  std::vector<int32_t> loud(kFrame, 4000000);
  std::vector<int16_t> arState(7, 0);
  IsacDsp_LatticeAr(6, arState.data(), loud.data(), rc.data(), gains, 0, out.data());
  // Six cosines of 32767 take a few units off full scale.
  EXPECT_GE(out[0], 32760);
}

// A reflection coefficient of -32768 has cth 0: the division by it saturates and the
// normalised gain is 0, so the MA output is silence for that sub-frame, without overflow.
TEST(IsacLatticeTest, FullScaleReflectionCoefficientSaturates) {
  std::vector<int16_t> rc(kIsacLatticeSubframes * 6, 1000);
  rc[2] = -32768;
  int32_t gains[12];
  std::fill(gains, gains + 12, 131072);
  std::vector<int16_t> input(kFrame, 5000);
  std::vector<int32_t> state(7, 0);
  std::vector<int16_t> out(kFrame);
  IsacDsp_LatticeMa(6, state.data(), input.data(), rc.data(), gains, 1, out.data());
  EXPECT_EQ(out[5], 0);
  for (int n = 0; n < kIsacLatticeSubframeLength; ++n) {
    ASSERT_EQ(out[n], 0) << n;
  }
}

} // namespace
} // namespace webrtc
