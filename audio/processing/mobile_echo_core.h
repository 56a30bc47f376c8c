// The mobile echo control core of webrtc-audio-processing (int16, 8 or 16 kHz, one band),
// reached through the library loader. The prototypes follow the library's C interface; a test
// checks each on real signals. Any thread (a handle belongs to its caller).
#ifndef AUDIO_PROCESSING_MOBILE_ECHO_CORE_H_
#define AUDIO_PROCESSING_MOBILE_ECHO_CORE_H_

#include <cstddef>
#include <cstdint>

namespace webrtc {

// Passed by value.
struct AecmCoreConfig {
  int16_t cng_mode;
  int16_t echo_mode;
};

enum AecmCoreError {
  kAecmUnsupportedFunction = 12001,
  kAecmNullPointer = 12003,
  kAecmBadParameter = 12004,
  kAecmBadParameterWarning = 12100,
};

struct MobileEchoCore {
  void *(*create)();
  void (*free)(void *handle);
  int32_t (*init)(void *handle, int32_t sample_rate_hz);
  int32_t (*buffer_farend)(void *handle, const int16_t *farend, size_t samples);
  // `clean` may be null.
  int32_t (*process)(void *handle, const int16_t *noisy, const int16_t *clean, int16_t *out,
                     size_t samples, int16_t delay_ms);
  int32_t (*set_config)(void *handle, AecmCoreConfig config);
  int32_t (*init_echo_path)(void *handle, const void *path, size_t bytes);
  int32_t (*get_echo_path)(void *handle, void *path, size_t bytes);
  size_t (*echo_path_size_bytes)();
  int32_t (*get_error_code)(void *handle);

  // Null when the library or a routine is missing.
  static const MobileEchoCore *Get();
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_MOBILE_ECHO_CORE_H_
