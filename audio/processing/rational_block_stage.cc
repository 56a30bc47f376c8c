/*
 * Converts 16-bit audio between blocks of 440 and 480 samples with a filter table computed once in
 * the constructor. Each output is the dot product of one phase's taps with 96 neighbouring inputs.
 * Run must see a stream's blocks in order, since the tail kept in history_ joins each block to the
 * one before.
 */
#include "audio/processing/rational_block_stage.h"

#include <algorithm>
#include <cmath>

namespace webrtc {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Kaiser window shape for about 70 dB of stop-band attenuation.
constexpr double kKaiserBeta = 7.0;
// The pass band ends at this fraction of the lower rate's Nyquist frequency.
constexpr double kPassBandFraction = 0.9;

// Sums the power series of the modified Bessel function I0: term k is the one before times (x /
// 2k) squared. For the arguments used here, at most kKaiserBeta, the terms have long become
// negligible when the loop ends.
double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 30; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

int16_t Saturate(float value) {
  const float rounded = std::nearbyint(value);
  return static_cast<int16_t>(std::clamp(rounded, -32768.0f, 32767.0f));
}

} // namespace

std::unique_ptr<RationalBlockStage> RationalBlockStage::Make440To480() {
  return std::unique_ptr<RationalBlockStage>(
      new RationalBlockStage(12, 11, 440, 0.5 * kPassBandFraction));
}

std::unique_ptr<RationalBlockStage> RationalBlockStage::Make480To440() {
  return std::unique_ptr<RationalBlockStage>(
      new RationalBlockStage(11, 12, 480, 0.5 * kPassBandFraction * 11.0 / 12.0));
}

RationalBlockStage::RationalBlockStage(int up, int down, int block_in, double cutoff)
    : up_(up), down_(down), block_in_(block_in), block_out_(block_in * up / down),
      taps_(static_cast<size_t>(up * 2 * kHalfTaps)),
      history_(static_cast<size_t>(2 * kHalfTaps + block_in), 0.0f) {
  const double window_norm = BesselI0(kKaiserBeta);
  for (int phase = 0; phase < up_; ++phase) {
    float *phase_taps = &taps_[static_cast<size_t>(phase * 2 * kHalfTaps)];
    double sum = 0.0;
    std::vector<double> values(2 * kHalfTaps);
    for (int k = 0; k < 2 * kHalfTaps; ++k) {
      // Distance of input k from the output's position between inputs.
      const double x = (k - kHalfTaps + 1) - static_cast<double>(phase) / up_;
      const double u = 2.0 * cutoff * x;
      const double sinc = u == 0.0 ? 1.0 : std::sin(kPi * u) / (kPi * u);
      const double r = x / kHalfTaps;
      const double window = r * r < 1.0 ? BesselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) : 0.0;
      values[k] = sinc * window / window_norm;
      sum += values[k];
    }
    // Unit gain at DC in every phase.
    for (int k = 0; k < 2 * kHalfTaps; ++k)
      phase_taps[k] = static_cast<float>(values[k] / sum);
  }
}

int RationalBlockStage::OutputCount(int length) const {
  if (length < 0 || length % block_in_ != 0)
    return -1;
  return length / block_in_ * block_out_;
}

void RationalBlockStage::Run(const int16_t *in, int length, int16_t *out) {
  constexpr int kTaps = 2 * kHalfTaps;
  for (int done = 0; done < length; done += block_in_) {
    std::copy(in + done, in + done + block_in_, history_.begin() + kTaps);
    for (int j = 0; j < block_out_; ++j) {
      // Output j lies at input position j * down / up; the whole part picks the inputs and the
      // remainder the phase. With 12 up and 11 down, j = 13 gives 143, so index 11 and phase 11.
      const int position = j * down_;
      const int index = position / up_;
      const float *phase_taps = &taps_[static_cast<size_t>((position % up_) * kTaps)];
      const float *samples = &history_[static_cast<size_t>(index + 1)];
      float sum = 0.0f;
      for (int k = 0; k < kTaps; ++k)
        sum += phase_taps[k] * samples[k];
      *out++ = Saturate(sum);
    }
    // Keeps the last 96 inputs as the start of the next block's window; a block is longer than
    // that, so the two ranges do not overlap.
    std::copy(history_.end() - kTaps, history_.end(), history_.begin());
  }
}

} // namespace webrtc
