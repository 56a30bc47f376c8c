#include "audio/processing/spectral_shaping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/processing/spectral_transform.h"

namespace webrtc {

namespace {
constexpr int kBins = SpectralTransform::kBins;
}

void ClearBands(std::complex<float> *spectrum, int low_hz, int high_hz, int sample_rate_hz) {
  for (int k = 0; k < kBins; ++k) {
    const int64_t frequency = static_cast<int64_t>(k) * sample_rate_hz / 1024;
    if (frequency < low_hz || frequency > high_hz)
      spectrum[k] = 0;
  }
}

void DeEss(std::complex<float> *spectrum, int sample_rate_hz) {
  const int split = std::clamp(820800 / sample_rate_hz, 1, kBins - 1);
  double low = 0, high = 0;
  for (int k = 0; k < kBins; ++k)
    (k <= split ? low : high) += std::norm(spectrum[k]);
  if (high <= low)
    return;
  const float balance = std::max(static_cast<float>(std::sqrt(low / high)), 0.1f);
  for (int k = 0; k < kBins; ++k) {
    const float t = std::min(static_cast<float>(k) / split, 1.0f);
    spectrum[k] *= t * balance + (1 - t);
  }
}

} // namespace webrtc
