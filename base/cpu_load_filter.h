// Smooths raw CPU-load samples with a scalar Kalman filter whose noise estimates adapt to the
// innovations seen so far. Owned and used by one thread.
#ifndef BASE_CPU_LOAD_FILTER_H_
#define BASE_CPU_LOAD_FILTER_H_

namespace webrtc {

class CpuLoadFilter {
public:
  // Feeds one raw sample in percent; returns the estimate rounded to an integer.
  int Update(double sample);

private:
  double estimate_ = 0.0;
  double estimate_variance_ = 5.0;
  double mean_innovation_ = 0.0;
  double mean_squared_innovation_ = 0.0;
};

} // namespace webrtc

#endif // BASE_CPU_LOAD_FILTER_H_
