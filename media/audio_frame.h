// One block of 16-bit linear PCM, normally 10 ms, as it moves between the capture path, the
// mixers and the coding modules. A plain value: owned by one thread at a time, never locked.
#ifndef MEDIA_AUDIO_FRAME_H_
#define MEDIA_AUDIO_FRAME_H_

#include <cstdint>

namespace webrtc {

class AudioFrame {
public:
  // Capacity over all channels: 40 ms of 48 kHz stereo.
  static constexpr int kMaxDataSizeSamples = 3840;

  enum VADActivity { kVadActive = 0, kVadPassive = 1, kVadUnknown = 2 };

  AudioFrame() = default;
  virtual ~AudioFrame() = default;

  // Timestamp and speech type are accepted for the callers' sake and not kept. A sample count
  // above the capacity leaves the frame empty and its old samples in place.
  void UpdateFrame(int id, uint32_t timestamp, int samples_per_channel, int sample_rate_hz,
                   int speech_type, int vad_activity, int channels);
  void CopyFrom(const AudioFrame &source);
  // Mixes `source` in, each of its samples arithmetically shifted right by `shift`, with
  // saturation. Frames of different shape are left alone, except that an empty frame takes the
  // source unshifted.
  void AddShifted(const AudioFrame &source, int shift);

  int32_t id_ = -1;
  int16_t data_[kMaxDataSizeSamples];
  int32_t samples_per_channel_ = 0;
  int32_t sample_rate_hz_ = 0;
  int32_t num_channels_ = 1;
  int32_t vad_activity_ = kVadUnknown;

private:
  // Number of valid interleaved samples, never past the buffer.
  int ValidSamples() const;
};

} // namespace webrtc

#endif // MEDIA_AUDIO_FRAME_H_
