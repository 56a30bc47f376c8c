// The echo canceller core of webrtc-audio-processing, reached through the library loader. It
// works on float samples in the int16 range, one call per band set of a 10 ms block. The
// prototypes follow the library's C interface; a test checks each on real signals. Any thread
// (a handle belongs to its caller).
#ifndef AUDIO_PROCESSING_ECHO_CANCELLER_CORE_H_
#define AUDIO_PROCESSING_ECHO_CANCELLER_CORE_H_

#include <cstddef>
#include <cstdint>

namespace webrtc {

// Passed by value.
struct AecCoreConfig {
  int16_t nlp_mode;
  int16_t skew_mode;
  int16_t metrics_mode;
  int delay_logging;
};

struct AecCoreLevel {
  int instant;
  int average;
  int max;
  int min;
};

// rerl, erl, erle, a_nlp. Later library versions append fields: room is left after them.
struct AecCoreMetrics {
  AecCoreLevel levels[4];
  int reserved[16];
};

// The core's error codes.
enum AecCoreError {
  kAecUnsupportedFunction = 12001,
  kAecNullPointer = 12003,
  kAecBadParameter = 12004,
  kAecBadParameterWarning = 12050,
};

struct EchoCancellerCore {
  void *(*create)();
  void (*free)(void *handle);
  int32_t (*init)(void *handle, int32_t sample_rate_hz, int32_t device_sample_rate_hz);
  int32_t (*buffer_farend)(void *handle, const float *farend, size_t samples);
  int32_t (*process)(void *handle, const float *const *nearend, size_t num_bands, float *const *out,
                     size_t samples, int16_t delay_ms, int32_t skew);
  int (*set_config)(void *handle, AecCoreConfig config);
  int (*get_echo_status)(void *handle, int *status);
  int (*get_metrics)(void *handle, AecCoreMetrics *metrics);
  // The fourth argument is written by library versions that report poor delays.
  int (*get_delay_metrics)(void *handle, int *median, int *std, float *fraction_poor_delays);
  int32_t (*get_error_code)(void *handle);
  // The core record inside a handle, and its delay-agnostic switch.
  void *(*aec_core)(void *handle);
  void (*enable_delay_agnostic)(void *core, int enable);

  // Null when the library or a routine is missing.
  static const EchoCancellerCore *Get();
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_ECHO_CANCELLER_CORE_H_
