/*
 * Blends samples into a running value, weighting the old one by the factor raised to the exponent;
 * -1 marks an empty value and an absent cap.
 */
#include "video/coding/smoothed_value.h"

#include <cmath>

namespace webrtc {

void SmoothedValue::Reset(float factor) {
  factor_ = factor;
  value_ = -1;
}

void SmoothedValue::Apply(float exponent, float sample) {
  if (value_ == -1) {
    value_ = sample;
  } else if (exponent == 1) {
    value_ = factor_ * value_ + (1 - factor_) * sample;
  } else if (exponent != 0) {
    // With factor 0.5 and exponent 2 the old value weighs 0.25 and the sample 0.75.
    const float weight = std::pow(factor_, exponent);
    value_ = weight * value_ + (1 - weight) * sample;
  }
  if (cap_ != -1 && cap_ < value_)
    value_ = cap_;
}

} // namespace webrtc
