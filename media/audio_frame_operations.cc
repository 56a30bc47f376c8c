/*
 * Rewrites a caller's frame in place; every operation but MonoToStereo, which rejects an oversize
 * frame instead, clips its sample count to the buffer through ValidSamples.
 */
#include "media/audio_frame_operations.h"

#include <algorithm>
#include <cstring>

namespace webrtc {

namespace {

int ValidSamples(const AudioFrame &frame) {
  if (frame.samples_per_channel_ <= 0 || frame.num_channels_ <= 0)
    return 0;
  // Multiplied in 64 bits because two large header fields could overflow an int before the clip.
  const int64_t total = static_cast<int64_t>(frame.samples_per_channel_) * frame.num_channels_;
  return static_cast<int>(std::min<int64_t>(total, AudioFrame::kMaxDataSizeSamples));
}

} // namespace

int AudioFrameOperations::MonoToStereo(AudioFrame &frame) {
  if (frame.num_channels_ != 1)
    return -1;
  if (frame.samples_per_channel_ < 0 ||
      2 * frame.samples_per_channel_ >= AudioFrame::kMaxDataSizeSamples)
    return -1;
  // The copy is needed because writing the first pair overwrites sample 1 before the loop has read
  // it.
  int16_t mono[AudioFrame::kMaxDataSizeSamples];
  const int count = frame.samples_per_channel_;
  std::memcpy(mono, frame.data_, sizeof(int16_t) * count);
  for (int i = 0; i < count; ++i) {
    frame.data_[2 * i] = mono[i];
    frame.data_[2 * i + 1] = mono[i];
  }
  frame.num_channels_ = 2;
  return 0;
}

int AudioFrameOperations::StereoToMono(AudioFrame &frame) {
  if (frame.num_channels_ != 2)
    return -1;
  const int count = ValidSamples(frame) / 2;
  // Going upward needs no copy: slot i never lies above the pair at 2i being read.
  for (int i = 0; i < count; ++i)
    frame.data_[i] =
        static_cast<int16_t>((frame.data_[2 * i] >> 1) + (frame.data_[2 * i + 1] >> 1));
  frame.num_channels_ = 1;
  return 0;
}

int AudioFrameOperations::ScaleWithSaturation(float scale, AudioFrame &frame) {
  const int count = ValidSamples(frame);
  for (int i = 0; i < count; ++i) {
    const float scaled = scale * static_cast<float>(frame.data_[i]);
    // Clamped before the cast, since converting an out-of-range float to int16_t is undefined.
    const float clamped = std::clamp(scaled, -32768.0f, 32767.0f);
    frame.data_[i] = static_cast<int16_t>(clamped);
  }
  return 0;
}

void AudioFrameOperations::Mute(AudioFrame &frame) {
  std::memset(frame.data_, 0, sizeof(int16_t) * ValidSamples(frame));
}

} // namespace webrtc
