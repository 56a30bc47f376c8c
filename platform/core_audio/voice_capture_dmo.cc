/*
 * Wraps one speexdsp echo-canceller state: Create refuses bad arguments or a switched-off path
 * before it allocates, Process runs one block through the state, and the destructor frees it.
 */
#include "platform/core_audio/voice_capture_dmo.h"

#include <cstdlib>
#include <cstring>

#include <speex/speex_echo.h>

namespace core_audio {

bool VoiceCaptureDmo::Available() {
  const char *setting = std::getenv(kSwitchVariable);
  return !setting || (std::strcmp(setting, "off") != 0 && std::strcmp(setting, "0") != 0);
}

VoiceCaptureDmo *VoiceCaptureDmo::Create(int sample_rate, int block_frames, int tail_ms) {
  if (!Available() || sample_rate < 8000 || sample_rate > 48000 || block_frames <= 0 ||
      block_frames > sample_rate / 10 || tail_ms <= 0 || tail_ms > 1000)
    return nullptr;
  // The tail is given to speexdsp in samples: 100 ms at 16000 Hz is 1600. The limits above keep
  // the product within 48000000.
  SpeexEchoState *echo = speex_echo_state_init(block_frames, sample_rate * tail_ms / 1000);
  if (!echo)
    return nullptr;
  // A new state assumes 8000 Hz until it is told otherwise.
  spx_int32_t rate = sample_rate;
  speex_echo_ctl(echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
  return new VoiceCaptureDmo(block_frames, echo);
}

VoiceCaptureDmo::VoiceCaptureDmo(int block_frames, SpeexEchoState_ *echo)
    : block_frames_(block_frames), echo_(echo) {}

VoiceCaptureDmo::~VoiceCaptureDmo() { speex_echo_state_destroy(echo_); }

void VoiceCaptureDmo::Process(const int16_t *captured, const int16_t *rendered, int16_t *out) {
  speex_echo_cancellation(echo_, captured, rendered, out);
}

} // namespace core_audio
