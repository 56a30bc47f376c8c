// The gain-control core of webrtc-audio-processing, reached through the library loader. The
// prototypes were checked against the library on real signals (gain_control_impl_test drives
// the core bare and in the module).
// Stateless; each instance belongs to its caller's thread.
#ifndef AUDIO_PROCESSING_GAIN_CONTROL_CORE_H_
#define AUDIO_PROCESSING_GAIN_CONTROL_CORE_H_

#include <cstddef>
#include <cstdint>

namespace webrtc {

// Passed by value to the core.
struct GainControlCoreConfig {
  int16_t target_level_dbfs;
  int16_t compression_gain_db;
  uint8_t limiter_enable;
};

// The core's own modes; the module's adaptive analog, adaptive digital and fixed digital are
// 1, 2 and 3 here.
enum class GainControlCoreMode : int16_t {
  kUnchanged = 0,
  kAdaptiveAnalog = 1,
  kAdaptiveDigital = 2,
  kFixedDigital = 3
};

struct GainControlCore {
  void *(*create)();
  void (*free)(void *instance);
  int (*init)(void *instance, int32_t min_level, int32_t max_level, int16_t mode,
              uint32_t sample_rate_hz);
  int (*set_config)(void *instance, GainControlCoreConfig config);
  int (*get_config)(void *instance, GainControlCoreConfig *config);
  int (*add_farend)(void *instance, const int16_t *far_end, size_t samples);
  // Bands of `samples` each (one below 32 kHz, low and high at 32 kHz).
  int (*add_mic)(void *instance, int16_t *const *bands, size_t num_bands, size_t samples);
  int (*virtual_mic)(void *instance, int16_t *const *bands, size_t num_bands, size_t samples,
                     int32_t level_in, int32_t *level_out);
  // The digital gain stage from `in` to `out` and the level update in one call.
  int (*process)(void *instance, const int16_t *const *in, size_t num_bands, size_t samples,
                 int16_t *const *out, int32_t level_in, int32_t *level_out, int16_t has_echo,
                 uint8_t *saturation_warning);

  // Null when the library or one of the routines is missing.
  static const GainControlCore *Get();
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_GAIN_CONTROL_CORE_H_
