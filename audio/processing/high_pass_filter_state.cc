/*
 * Picks a coefficient set by rate and runs the recursion in place, carrying the last two inputs
 * and outputs from one block to the next.
 */
#include "audio/processing/high_pass_filter_state.h"

#include <algorithm>
#include <iterator>

namespace webrtc {

const int16_t HighPassFilterState::kCoefficients8k[5] = {3798, -7596, 3798, 7807, -3733};
const int16_t HighPassFilterState::kCoefficients8kAlternative[5] = {3751, -7502, 3751, 7476, -3431};
const int16_t HighPassFilterState::kCoefficientsWideband[5] = {4012, -8024, 4012, 8002, -3913};

void HighPassFilterState::Initialize(int sample_rate_hz, bool alternative_8k) {
  std::fill(std::begin(y_), std::end(y_), 0);
  std::fill(std::begin(x_), std::end(x_), 0);
  if (sample_rate_hz == 8000)
    coefficients_ = alternative_8k ? kCoefficients8kAlternative : kCoefficients8k;
  else
    coefficients_ = kCoefficientsWideband;
}

void HighPassFilterState::Process(int16_t *data, int length) {
  const int32_t b0 = coefficients_[0], b1 = coefficients_[1], b2 = coefficients_[2];
  const int32_t a1 = coefficients_[3], a2 = coefficients_[4];
  for (int i = 0; i < length; ++i) {
    // The feedback uses the outputs split in halves to keep 32-bit products exact enough.
    int32_t t = ((y_[1] * a1) + (y_[3] * a2)) >> 15;
    t += (y_[0] * a1) + (y_[2] * a2);
    // The high half holds half the output, so the feedback sum is doubled to return to Q12.
    t *= 2;
    t += b2 * x_[1] + b1 * x_[0] + b0 * data[i];
    x_[1] = x_[0];
    x_[0] = data[i];
    y_[2] = y_[0];
    y_[3] = y_[1];
    // For t = 10000 the high half is 1 and the low half (10000 - 8192) * 4 = 7232.
    y_[0] = static_cast<int16_t>(t >> 13);
    y_[1] = static_cast<int16_t>((t - y_[0] * 8192) * 4);
    // Adding 2048 rounds the shift by 12 to nearest, and the limits make the result fit
    // -32768..32767. The stored feedback is not clamped.
    const int32_t rounded = std::clamp(t + 2048, -134217728, 134217727);
    data[i] = static_cast<int16_t>(rounded >> 12);
  }
}

} // namespace webrtc
