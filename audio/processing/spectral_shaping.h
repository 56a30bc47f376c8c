// Changes made to a 513-bin spectrum of a 1024-sample frame between analysis and synthesis:
// band limits and the de-esser. Free functions on caller-owned bins.
#ifndef AUDIO_PROCESSING_SPECTRAL_SHAPING_H_
#define AUDIO_PROCESSING_SPECTRAL_SHAPING_H_

#include <complex>

namespace webrtc {

// Clears every bin k whose frequency k·rate/1024 (whole Hz) lies below `low_hz` or above
// `high_hz`.
void ClearBands(std::complex<float> *spectrum, int low_hz, int high_hz, int sample_rate_hz);

// When there is more energy above about 800 Hz than below, tilts the spectrum down towards the
// high band until the two match, by no less than a factor of 0.1.
void DeEss(std::complex<float> *spectrum, int sample_rate_hz);

} // namespace webrtc

#endif // AUDIO_PROCESSING_SPECTRAL_SHAPING_H_
