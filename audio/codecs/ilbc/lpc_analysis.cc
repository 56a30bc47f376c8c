/*
 * Turns each block of speech into line spectral frequencies, one vector per analysis window.
 * Analyze appends the block to a history buffer, and each window's autocorrelation goes through
 * LevinsonDurbin to a prediction filter that is then converted. The history and the last vector
 * carry over between calls, so Reset comes first and blocks follow in order.
 */
#include "audio/codecs/ilbc/lpc_analysis.h"

#include <cstring>

#include "audio/codecs/ilbc/lsf.h"
#include "audio/codecs/ilbc/signal_filters.h"

namespace webrtc {
namespace ilbc {
namespace {

constexpr int kWindowSamples = 240;
// Bandwidth expansion of the analysed filters before the LSF conversion.
constexpr float kAnalysisChirp = 0.9025f;

void WindowedAutocorrelation(const float *samples, const float *window, float *r) {
  float windowed[kWindowSamples];
  for (int n = 0; n < kWindowSamples; ++n)
    windowed[n] = samples[n] * window[n];
  for (int lag = 0; lag <= kLpcOrder; ++lag) {
    float sum = 0;
    for (int n = 0; n < kWindowSamples - lag; ++n)
      sum += windowed[n] * windowed[n + lag];
    r[lag] = sum * kLpcLagWindow[lag];
  }
}

} // namespace

// Solves for the filter with a[0] = 1 one order at a time. With r = {1, 0.5, 0.25, ...}, order 1
// gives a[1] = -0.5 and error 0.75, and order 2 adds 0. Silence (r[0] = 0) yields the pass-through
// filter {1, 0, ...}.
void LevinsonDurbin(const float *r, float *a) {
  double coefficients[kLpcLength] = {1};
  if (r[0] > 0) {
    double error = r[0];
    for (int m = 1; m <= kLpcOrder && error > 0; ++m) {
      double sum = r[m];
      for (int i = 1; i < m; ++i)
        sum += coefficients[i] * r[m - i];
      const double reflection = -sum / error;
      // A separate copy, because entries i and m - i each need the other's old value.
      double updated[kLpcLength];
      for (int i = 1; i < m; ++i)
        updated[i] = coefficients[i] + reflection * coefficients[m - i];
      for (int i = 1; i < m; ++i)
        coefficients[i] = updated[i];
      coefficients[m] = reflection;
      error *= 1 - reflection * reflection;
    }
  }
  for (int k = 0; k < kLpcLength; ++k)
    a[k] = static_cast<float>(coefficients[k]);
}

void LpcAnalysis::Reset() {
  std::memset(buffer_, 0, sizeof(buffer_));
  std::memcpy(last_lsf_, kLsfMean, sizeof(last_lsf_));
}

// The shape must stay the same between resets, since the kept history ends exactly where the next
// block of that size starts.
void LpcAnalysis::Analyze(const FrameShape &shape, const float *block, float *lsf) {
  constexpr int kBuffer = kLookBack + kMaxFrameSamples;
  const int block_start = kBuffer - shape.frame_samples;
  std::memcpy(buffer_ + block_start, block, sizeof(float) * shape.frame_samples);
  for (int vector = 0; vector < shape.lsf_vectors; ++vector) {
    // Every analysis but the last looks at the buffer's start through the Hanning window; the
    // last one ends with the block under the asymmetric window.
    const bool last = vector == shape.lsf_vectors - 1;
    float r[kLpcLength];
    WindowedAutocorrelation(last ? buffer_ + kLookBack : buffer_,
                            last ? kLpcAsymmetricWindow : kLpcHanningWindow, r);
    float a[kLpcLength];
    LevinsonDurbin(r, a);
    BandwidthExpand(a, kAnalysisChirp, a);
    float *out = lsf + vector * kLpcOrder;
    // A filter that fails to convert repeats the preceding vector, or the mean right after Reset.
    if (!LpcToLsf(a, out))
      std::memcpy(out, last_lsf_, sizeof(last_lsf_));
    std::memcpy(last_lsf_, out, sizeof(last_lsf_));
  }
  // Keep what the next frame's windows reach back to.
  std::memmove(buffer_, buffer_ + kBuffer - block_start, sizeof(float) * block_start);
}

} // namespace ilbc
} // namespace webrtc
