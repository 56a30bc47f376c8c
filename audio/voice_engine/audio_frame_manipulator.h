// Energy and fades of frames entering and leaving the conference mix (playout thread).
#ifndef AUDIO_VOICE_ENGINE_AUDIO_FRAME_MANIPULATOR_H_
#define AUDIO_VOICE_ENGINE_AUDIO_FRAME_MANIPULATOR_H_

#include <cstdint>

namespace webrtc {

class AudioFrame;

// Sum of squares of the first samples-per-channel values (the first half of a stereo frame).
uint64_t CalculateEnergy(const AudioFrame &frame);
// Fades the first 80 interleaved values in.
void RampIn(AudioFrame &frame);
// Fades the first 80 interleaved values out and silences the rest of the first
// samples-per-channel values.
void RampOut(AudioFrame &frame);

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_AUDIO_FRAME_MANIPULATOR_H_
