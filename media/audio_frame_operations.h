// In-place channel conversions, gain and mute on an AudioFrame. Run on the audio threads every
// 10 ms; they allocate nothing.
#ifndef MEDIA_AUDIO_FRAME_OPERATIONS_H_
#define MEDIA_AUDIO_FRAME_OPERATIONS_H_

#include "media/audio_frame.h"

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

#endif // MEDIA_AUDIO_FRAME_OPERATIONS_H_
