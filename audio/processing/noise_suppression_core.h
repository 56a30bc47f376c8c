// The floating-point noise-suppression core of webrtc-audio-processing, reached through the
// library loader. Samples are floats in the int16 range. The prototypes were checked against
// the library on real signals (noise_suppression_impl_test drives the core bare and in the module).
// Stateless; each instance belongs to its caller's thread.
#ifndef AUDIO_PROCESSING_NOISE_SUPPRESSION_CORE_H_
#define AUDIO_PROCESSING_NOISE_SUPPRESSION_CORE_H_

#include <cstddef>
#include <cstdint>

namespace webrtc {

struct NoiseSuppressionCore {
  void *(*create)();
  void (*free)(void *instance);
  int (*init)(void *instance, uint32_t sample_rate_hz);
  // 0..3, stronger suppression with each step.
  int (*set_policy)(void *instance, int mode);
  // Learns the noise from the low band; runs before `process` on the same block.
  void (*analyze)(void *instance, const float *low_band);
  void (*process)(void *instance, const float *const *bands, size_t num_bands, float *const *out);

  // Null when the library or one of the routines is missing.
  static const NoiseSuppressionCore *Get();
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_NOISE_SUPPRESSION_CORE_H_
