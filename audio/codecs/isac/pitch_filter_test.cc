#include "audio/codecs/isac/pitch_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace webrtc {
namespace {

// A voiced signal: the first three harmonics of a period given in samples.
std::vector<int16_t> Voiced(double period, int count, double amplitude, int start = 0) {
  std::vector<int16_t> x(count);
  for (int n = 0; n < count; ++n) {
    const double w = 2 * M_PI * (n + start) / period;
    x[n] = static_cast<int16_t>(
        std::lround(amplitude * (std::sin(w) + 0.5 * std::sin(2 * w) + 0.25 * std::sin(3 * w))));
  }
  return x;
}

double Energy(const int16_t *x, int count) {
  double sum = 0;
  for (int n = 0; n < count; ++n) {
    sum += double(x[n]) * x[n];
  }
  return sum;
}

IsacPitchFilterState Reset() {
  IsacPitchFilterState state;
  IsacDsp_ResetPitchFilter(&state);
  return state;
}

// The pre-filter's history holds input plus output, so a gain of g leaves (1 - g) / (1 + g) of a
// periodic signal at its lag: a third, -9.5 dB in energy, for g = 0.5. Whole and fractional lags
// alike (a lag of 49.5 samples uses the phase-8 position, i.e. phase 0).
TEST(IsacPitchFilterTest, PreFilterRemovesThePeriodAtItsLag) {
  for (int16_t lag : {6400, 6464, 6336, 4000, 17000}) {
    const double period = lag / 128.0;
    IsacPitchFilterState state = Reset();
    const int16_t lags[4] = {lag, lag, lag, lag};
    const int16_t gains[4] = {2048, 2048, 2048, 2048};
    std::vector<int16_t> out(kIsacPitchFrame);
    for (int frame = 0; frame < 3; ++frame) {
      const std::vector<int16_t> in = Voiced(period, kIsacPitchFrame, 6000, frame * 240);
      IsacDsp_PitchFilter(in.data(), out.data(), &state, lags, gains, kIsacPitchPreFilter);
      if (frame == 2) {
        EXPECT_LT(Energy(out.data(), 240), 0.125 * Energy(in.data(), 240)) << lag;
      }
    }
  }
}

// The post-filter (gains raised by 1.3) undoes the pre-filter bit for bit across frames, while
// lags glide, jump by more than half an octave and gains change; the lookahead form leaves the
// stored state as the plain pre-filter does.
TEST(IsacPitchFilterTest, PostFilterRestoresThePreFilteredSignal) {
  const int16_t lagSets[][4] = {
      {6400, 6600, 6800, 7000}, {16000, 15000, 15500, 15800}, {5000, 5000, 4900, 4800}};
  const int16_t postGains[][4] = {
      {2000, 2500, 3000, 2800}, {1000, 500, 0, 3000}, {3100, 3100, 3100, 3100}};
  IsacPitchFilterState pre = Reset();
  IsacPitchFilterState lookahead = Reset();
  IsacPitchFilterState post = Reset();
  std::mt19937 random(1);
  std::normal_distribution<double> noise(0, 300);
  for (int frame = 0; frame < 3; ++frame) {
    std::vector<int16_t> in = Voiced(lagSets[frame][0] / 128.0, 264, 5000, frame * 240);
    for (int16_t &x : in) {
      x = static_cast<int16_t>(x + std::lround(noise(random)));
    }
    int16_t preGains[4];
    for (int k = 0; k < 4; ++k) {
      preGains[k] = static_cast<int16_t>((postGains[frame][k] * 21299) >> 14);
    }
    std::vector<int16_t> residual(264);
    std::vector<int16_t> ahead(264);
    std::vector<int16_t> restored(240);
    IsacDsp_PitchFilter(in.data(), residual.data(), &pre, lagSets[frame], preGains,
                        kIsacPitchPreFilter);
    IsacDsp_PitchFilter(in.data(), ahead.data(), &lookahead, lagSets[frame], preGains,
                        kIsacPitchLookaheadFilter);
    IsacDsp_PitchFilter(residual.data(), restored.data(), &post, lagSets[frame], postGains[frame],
                        kIsacPitchPostFilter);
    for (int n = 0; n < 240; ++n) {
      ASSERT_EQ(in[n], restored[n]) << "frame " << frame << " sample " << n;
      ASSERT_EQ(residual[n], ahead[n]) << "frame " << frame << " sample " << n;
    }
    EXPECT_NE(0, Energy(ahead.data() + 240, 24));
  }
}

// A jump beyond half an octave takes the new lag (and gain) at once: the first sub-frame after
// it is already cancelled, where a glide from the old lag would leave most of it.
TEST(IsacPitchFilterTest, LagJumpTakesTheNewLagAtOnce) {
  IsacPitchFilterState state = Reset();
  const int16_t shortLags[4] = {6400, 6400, 6400, 6400};
  const int16_t noGains[4] = {0, 0, 0, 0};
  const int16_t longLags[4] = {12800, 12800, 12800, 12800};
  const int16_t gains[4] = {2048, 2048, 2048, 2048};
  const std::vector<int16_t> in = Voiced(100, 480, 6000);
  std::vector<int16_t> out(240);
  IsacDsp_PitchFilter(in.data(), out.data(), &state, shortLags, noGains, kIsacPitchPreFilter);
  IsacDsp_PitchFilter(in.data() + 240, out.data(), &state, longLags, gains, kIsacPitchPreFilter);
  EXPECT_LT(Energy(out.data(), 60), 0.125 * Energy(in.data() + 240, 60));
}

// Full-scale input with the largest gains stays inside 16 bits (no overflow anywhere), lags
// outside the history are held inside it, and an unknown type writes nothing.
TEST(IsacPitchFilterTest, ExtremeInputsStayBounded) {
  IsacPitchFilterState state = Reset();
  std::vector<int16_t> in(264);
  for (int n = 0; n < 264; ++n) {
    in[n] = (n / 7) % 2 == 0 ? 32767 : -32768;
  }
  const int16_t lags[4] = {0, -5000, 32767, 900};
  const int16_t gains[4] = {32767, 32767, -32768, 32767};
  std::vector<int16_t> out(264, 0);
  for (int16_t type : {1, 2, 4}) {
    IsacDsp_PitchFilter(in.data(), out.data(), &state, lags, gains, type);
  }
  std::vector<int16_t> untouched(264, 123);
  IsacDsp_PitchFilter(in.data(), untouched.data(), &state, lags, gains, 3);
  EXPECT_EQ(untouched, std::vector<int16_t>(264, 123));
}

} // namespace
} // namespace webrtc
