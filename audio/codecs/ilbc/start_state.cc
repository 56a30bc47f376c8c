#include "audio/codecs/ilbc/start_state.h"

#include <cmath>
#include <cstring>

#include "audio/codecs/ilbc/signal_filters.h"

namespace webrtc {
namespace ilbc {
namespace {

// The scaled state's peak lands at this level of the 3-bit quantiser.
constexpr float kScaledPeak = 4.5f;
// Peaks below this are coded as this (log10 of 10 is the quantiser's floor of about 1).
constexpr float kSmallestPeak = 10.0f;

// The all-pass filter's numerator: the synthesis filter's coefficients reversed.
void ReversedFilter(const float *a, float *reversed) {
  for (int k = 0; k < kLpcLength; ++k)
    reversed[k] = a[kLpcOrder - k];
}

// The all-pass filter run over `in` followed by as many zeros, both halves added: a circular
// convolution over 2 * length samples. `out` gets 2 * length samples.
void AllPassTwice(const float *in, const float *a, int length, float *out) {
  float numerator[kLpcLength];
  ReversedFilter(a, numerator);
  float input[kLpcOrder + 2 * kMaxStateShortSamples] = {};
  float output[kLpcOrder + 2 * kMaxStateShortSamples] = {};
  std::memcpy(input + kLpcOrder, in, sizeof(float) * length);
  ZeroPoleFilter(input + kLpcOrder, numerator, a, 2 * length, output + kLpcOrder);
  std::memcpy(out, output + kLpcOrder, sizeof(float) * 2 * length);
}

// The index of the level nearest to `value` in an increasing table.
int Nearest(const float *levels, int count, float value) {
  int index = 0;
  while (index < count - 1 && value > levels[index])
    ++index;
  if (index > 0 && value <= 0.5f * (levels[index] + levels[index - 1]))
    --index;
  return index;
}

} // namespace

void DecodeStartState(int scale_index, const int *indices, const float *a, int length, float *out) {
  const float level = std::pow(10.0f, kStateMaxLevels[scale_index]) / kScaledPeak;
  float reversed[kMaxStateShortSamples] = {};
  for (int k = 0; k < length; ++k)
    reversed[k] = level * kStateQuantizer[indices[length - 1 - k]];
  float filtered[2 * kMaxStateShortSamples];
  AllPassTwice(reversed, a, length, filtered);
  for (int k = 0; k < length; ++k)
    out[k] = filtered[length - 1 - k] + filtered[2 * length - 1 - k];
}

void EncodeStartState(const float *residual, const float *a, const float *weight, int length,
                      int switch_at, int *scale_index, int *indices) {
  float filtered[2 * kMaxStateShortSamples];
  AllPassTwice(residual, a, length, filtered);
  float peak = 0;
  for (int k = 0; k < length; ++k) {
    filtered[k] += filtered[k + length];
    peak = std::fmax(peak, std::fabs(filtered[k]));
  }
  *scale_index = Nearest(kStateMaxLevels, 64, std::log10(std::fmax(peak, kSmallestPeak)));
  const float scale = kScaledPeak / std::pow(10.0f, kStateMaxLevels[*scale_index]);

  // Both the target and the coded samples are taken through the weighting filter 1/W(z); each
  // coded sample is the quantised difference to what the coded past predicts.
  float target[kLpcOrder + kMaxStateShortSamples] = {};
  float coded[kLpcOrder + kMaxStateShortSamples] = {};
  float *x = target + kLpcOrder;
  float *y = coded + kLpcOrder;
  for (int k = 0; k < length; ++k)
    x[k] = filtered[k] * scale;
  AllPoleInPlace(x, weight, switch_at);
  AllPoleInPlace(x + switch_at, weight + kLpcLength, length - switch_at);
  for (int n = 0; n < length; ++n) {
    const float *w = n < switch_at ? weight : weight + kLpcLength;
    y[n] = 0;
    AllPoleInPlace(y + n, w, 1);
    const float prediction = y[n];
    indices[n] = Nearest(kStateQuantizer, 8, x[n] - prediction);
    y[n] = kStateQuantizer[indices[n]];
    AllPoleInPlace(y + n, w, 1);
  }
}

} // namespace ilbc
} // namespace webrtc
