// An exponentially smoothed value with an optional cap. A plain value; its owner locks it.
#ifndef VIDEO_CODING_SMOOTHED_VALUE_H_
#define VIDEO_CODING_SMOOTHED_VALUE_H_

namespace webrtc {

class SmoothedValue {
public:
  explicit SmoothedValue(float factor = 0) : factor_(factor) {}

  // Empties the value; the cap stays.
  void Reset(float factor);
  // `exponent` samples' worth of smoothing; 0 leaves the value.
  void Apply(float exponent, float sample);
  void SetCap(float cap) { cap_ = cap; }
  // -1 while empty.
  float value() const { return value_; }

private:
  float factor_;
  float value_ = -1;
  float cap_ = -1;
};

} // namespace webrtc

#endif // VIDEO_CODING_SMOOTHED_VALUE_H_
