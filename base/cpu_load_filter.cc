#include "base/cpu_load_filter.h"

#include <algorithm>

namespace webrtc {

int CpuLoadFilter::Update(double sample) {
  if (estimate_ == 0.0) {
    estimate_ = sample;
  }
  const double m = mean_innovation_;
  const double s = mean_squared_innovation_;
  const double prior_variance = estimate_variance_ + std::max(2 * m * m - s, 1e-5);
  const double measurement_noise = std::max(s - m * m, 1e-20);
  const double gain = prior_variance / (measurement_noise + prior_variance);

  const double innovation = sample - estimate_;
  estimate_ += gain * innovation;
  estimate_variance_ = (1 - gain) * prior_variance;
  mean_innovation_ += 0.1 * (innovation - mean_innovation_);
  mean_squared_innovation_ += 0.1 * (innovation * innovation - mean_squared_innovation_);
  return static_cast<int>(estimate_ + 0.5);
}

} // namespace webrtc
