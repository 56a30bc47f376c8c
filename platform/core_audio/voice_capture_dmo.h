// The voice-capture path without a platform effect: cancels the echo of what the render
// endpoint played from what the capture endpoint heard, with speexdsp's echo canceller.
// One thread at a time (the capture thread that owns it).
#ifndef PLATFORM_CORE_AUDIO_VOICE_CAPTURE_DMO_H_
#define PLATFORM_CORE_AUDIO_VOICE_CAPTURE_DMO_H_

#include <cstdint>
#include <vector>

struct SpeexEchoState_;

namespace core_audio {

class VoiceCaptureDmo {
public:
  // Variable that switches the path off ("off" or "0"), as on a system without it.
  static constexpr const char *kSwitchVariable = "TELVO_VOICE_CAPTURE_DMO";
  static bool Available();

  // Mono blocks of `block_frames` at `sample_rate`; the filter covers `tail_ms` of echo.
  // nullptr when the rates are out of range or the path is off.
  static VoiceCaptureDmo *Create(int sample_rate, int block_frames, int tail_ms);
  ~VoiceCaptureDmo();
  VoiceCaptureDmo(const VoiceCaptureDmo &) = delete;
  VoiceCaptureDmo &operator=(const VoiceCaptureDmo &) = delete;

  int block_frames() const { return block_frames_; }
  // One block: `captured` as heard, `rendered` as played at the same time; writes the block
  // with the echo removed to `out`.
  void Process(const int16_t *captured, const int16_t *rendered, int16_t *out);

private:
  VoiceCaptureDmo(int block_frames, SpeexEchoState_ *echo);

  const int block_frames_;
  SpeexEchoState_ *echo_;
};

} // namespace core_audio

#endif // PLATFORM_CORE_AUDIO_VOICE_CAPTURE_DMO_H_
