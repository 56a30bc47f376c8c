// One channel of the capture high-pass filter: a second-order section in 32-bit fixed point
// that removes DC and hum below about 100 Hz. The handle of the processing module's high-pass
// component; used under the module's lock.
#ifndef AUDIO_PROCESSING_HIGH_PASS_FILTER_STATE_H_
#define AUDIO_PROCESSING_HIGH_PASS_FILTER_STATE_H_

#include <cstdint>

namespace webrtc {

class HighPassFilterState {
public:
  // Coefficients b0, b1, b2 and a1, a2 (Q12).
  static const int16_t kCoefficients8k[5];
  static const int16_t kCoefficients8kAlternative[5];
  static const int16_t kCoefficientsWideband[5];

  // At rest, with the set for the rate (8000 Hz, or 16000 and 32000 Hz for the low band).
  void Initialize(int sample_rate_hz, bool alternative_8k);
  void Process(int16_t *data, int length);
  const int16_t *coefficients() const { return coefficients_; }

private:
  // y1 high, y1 low, y2 high, y2 low: the last two outputs as high and low halves.
  int16_t y_[4] = {};
  int16_t x_[2] = {};
  const int16_t *coefficients_ = kCoefficientsWideband;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_HIGH_PASS_FILTER_STATE_H_
