// The voice-activity detector core of webrtc-audio-processing, reached through the library
// loader. The prototypes were checked against the library on real signals
// (voice_detection_impl_test drives the core bare and in the module). Stateless; each instance
// belongs to its caller's thread.
#ifndef AUDIO_PROCESSING_VOICE_ACTIVITY_CORE_H_
#define AUDIO_PROCESSING_VOICE_ACTIVITY_CORE_H_

#include <cstddef>
#include <cstdint>

namespace webrtc {

struct VoiceActivityCore {
  void *(*create)();
  void (*free)(void *instance);
  int (*init)(void *instance);
  // 0 (least aggressive) .. 3; -1 before init or out of range.
  int (*set_mode)(void *instance, int mode);
  // 1 voice, 0 no voice, -1 error. Frames of 10, 20 or 30 ms at 8, 16, 32 or 48 kHz.
  int (*process)(void *instance, int sample_rate_hz, const int16_t *frame, size_t length);

  // Null when the library or one of the routines is missing.
  static const VoiceActivityCore *Get();
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_VOICE_ACTIVITY_CORE_H_
