/*
 * Runs the codec's short FIR and IIR filters over blocks of samples. The two filters with a memory
 * argument copy it and the block into one local array, so the loops read past samples at negative
 * offsets and leave the last ones behind for the next call. The in-place all-pole loop serves both
 * the synthesis and the zero-pole filter.
 */
#include "audio/codecs/ilbc/signal_filters.h"

#include <cstring>

namespace webrtc {
namespace ilbc {
namespace {

// The longest block any caller filters: a codebook memory with its target.
constexpr int kMaxBlock = kCodebookMemory + kSubBlockSamples + kMaxFrameSamples;

} // namespace

void AnalysisFilter(const float *in, const float *a, int length, float *out, float *memory) {
  float history[kLpcOrder + kMaxBlock];
  std::memcpy(history, memory, sizeof(float) * kLpcOrder);
  std::memcpy(history + kLpcOrder, in, sizeof(float) * length);
  const float *x = history + kLpcOrder;
  for (int n = 0; n < length; ++n) {
    float sum = 0;
    for (int k = 0; k <= kLpcOrder; ++k)
      sum += a[k] * x[n - k];
    out[n] = sum;
  }
  // Also right for blocks shorter than the order: with length 4, six old inputs move up and four
  // new ones follow.
  std::memcpy(memory, x + length - kLpcOrder, sizeof(float) * kLpcOrder);
}

// a[0] is never read and counts as 1.
void AllPoleInPlace(float *signal, const float *a, int length) {
  // The oldest terms first: only the last step waits for the previous output.
  for (int n = 0; n < length; ++n) {
    float sum = signal[n];
    for (int k = kLpcOrder; k >= 1; --k)
      sum -= a[k] * signal[n - k];
    signal[n] = sum;
  }
}

void SynthesisFilter(float *signal, const float *a, int length, float *memory) {
  float history[kLpcOrder + kMaxBlock];
  std::memcpy(history, memory, sizeof(float) * kLpcOrder);
  std::memcpy(history + kLpcOrder, signal, sizeof(float) * length);
  AllPoleInPlace(history + kLpcOrder, a, length);
  std::memcpy(signal, history + kLpcOrder, sizeof(float) * length);
  std::memcpy(memory, history + length, sizeof(float) * kLpcOrder);
}

// `in` and `out` must not overlap, since later sums still read earlier inputs.
void ZeroPoleFilter(const float *in, const float *b, const float *a, int length, float *out) {
  for (int n = 0; n < length; ++n) {
    float sum = 0;
    for (int k = 0; k <= kLpcOrder; ++k)
      sum += b[k] * in[n - k];
    out[n] = sum;
  }
  AllPoleInPlace(out, a, length);
}

void BandwidthExpand(const float *in, float factor, float *out) {
  float scale = 1;
  for (int k = 0; k < kLpcLength; ++k) {
    out[k] = in[k] * scale;
    scale *= factor;
  }
}

// The state outlives the call, so a signal may arrive in blocks of any length.
void HighPassFilter::Process(const float *in, int length, float *out) {
  for (int n = 0; n < length; ++n) {
    const float x = in[n];
    const float y =
        zeros_[0] * x + zeros_[1] * x1_ + zeros_[2] * x2_ - poles_[1] * y1_ - poles_[2] * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    out[n] = y;
  }
}

} // namespace ilbc
} // namespace webrtc
