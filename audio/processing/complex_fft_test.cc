#include "audio/processing/complex_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace webrtc {
namespace {

std::vector<std::complex<double>> DirectTransform(const std::vector<std::complex<float>> &x,
                                                  int sign) {
  const int n = static_cast<int>(x.size());
  std::vector<std::complex<double>> out(n);
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < n; ++i)
      out[k] += std::complex<double>(x[i]) *
                std::polar(1.0, sign * 2 * M_PI * static_cast<double>(i) * k / n);
  return out;
}

TEST(ComplexFftTest, MatchesTheDirectTransformAtEverySize) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> sample(-1, 1);
  for (int size : {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048}) {
    std::vector<std::complex<float>> input(size);
    for (auto &value : input)
      value = {sample(random), sample(random)};
    const ComplexFft fft(size);
    for (int sign : {-1, +1}) {
      std::vector<std::complex<float>> data = input;
      if (sign < 0)
        fft.Forward(data.data());
      else
        fft.Inverse(data.data());
      const std::vector<std::complex<double>> expected = DirectTransform(input, sign);
      double worst = 0;
      for (int k = 0; k < size; ++k)
        worst = std::max(worst, std::abs(std::complex<double>(data[k]) - expected[k]));
      EXPECT_LT(worst, 1e-4 * std::sqrt(size)) << "size " << size << " sign " << sign;
    }
    std::vector<std::complex<float>> round_trip = input;
    fft.Forward(round_trip.data());
    fft.Inverse(round_trip.data());
    for (int i = 0; i < size; ++i)
      ASSERT_LT(std::abs(round_trip[i] / static_cast<float>(size) - input[i]), 1e-5)
          << "size " << size << " sample " << i;
  }
}

} // namespace
} // namespace webrtc
