// In-place channel conversions, gain and mute on an AudioFrame. Run on the audio threads every
// 10 ms; they allocate nothing.
#ifndef AUDIO_VOICE_ENGINE_AUDIO_FRAME_OPERATIONS_H_
#define AUDIO_VOICE_ENGINE_AUDIO_FRAME_OPERATIONS_H_

#include "audio/voice_engine/audio_frame.h"

namespace webrtc {

class AudioFrameOperations {
public:
  // -1 unless the frame is mono and its stereo form fits below the capacity.
  static int MonoToStereo(AudioFrame &frame);
  // -1 unless the frame is stereo; each pair becomes (left >> 1) + (right >> 1).
  static int StereoToMono(AudioFrame &frame);
  // Truncates toward zero and saturates; always 0.
  static int ScaleWithSaturation(float scale, AudioFrame &frame);
  static void Mute(AudioFrame &frame);
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_AUDIO_FRAME_OPERATIONS_H_
