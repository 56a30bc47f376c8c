// Carries 10 ms blocks between a device back-end and the voice engine's AudioTransport, with the
// formats, delays and microphone levels that go with them and optional WAV copies of what was
// recorded and played. The recording and playout threads of the back-end call it; the module's
// callers change formats. Transport calls are serialised by the callback lock.
#ifndef AUDIO_DEVICE_AUDIO_DEVICE_BUFFER_H_
#define AUDIO_DEVICE_AUDIO_DEVICE_BUFFER_H_

#include <cstdint>
#include <memory>

#include "audio/device/audio_transport.h"
#include "audio/device/wav_writer.h"
#include "base/critical_section_wrapper.h"

namespace webrtc {

class AudioDeviceBuffer {
public:
  static constexpr uint32_t kMaxBufferSizeBytes = 3840;

  // The module's id names it in traces, which this build does not write.
  explicit AudioDeviceBuffer(int32_t id = -1);
  virtual ~AudioDeviceBuffer();
  AudioDeviceBuffer(const AudioDeviceBuffer &) = delete;
  AudioDeviceBuffer &operator=(const AudioDeviceBuffer &) = delete;

  int32_t SetRecordingSampleRate(uint32_t rate);
  int32_t SetPlayoutSampleRate(uint32_t rate);
  uint32_t RecordingSampleRate() const;
  uint32_t PlayoutSampleRate() const;
  int32_t SetRecordingChannels(uint8_t channels);
  int32_t SetPlayoutChannels(uint8_t channels);
  uint8_t RecordingChannels() const;
  uint8_t PlayoutChannels() const;
  // 0 left, 1 right, 2 both; refused while recording is mono.
  int32_t SetRecordingChannel(int choice);
  int32_t RecordingChannel(int *choice) const;
  int32_t RegisterAudioCallback(AudioTransport *transport);
  int32_t InitPlayout();
  int32_t InitRecording();

  void SetVQEData(uint32_t play_delay_ms, uint32_t rec_delay_ms, int32_t clock_drift);
  void SetCurrentMicLevel(uint32_t level) { current_mic_level_ = level; }
  uint32_t NewMicLevel() const { return new_mic_level_; }

  // One recorded block of `samples` per channel. A block larger than the buffer is refused and
  // leaves the previous block in place.
  int32_t SetRecordedBuffer(const void *samples, uint32_t samples_per_channel);
  int32_t DeliverRecordedData();

  // Asks the transport for `samples_per_channel`; the number produced, or -1.
  int32_t RequestPlayoutData(uint32_t samples_per_channel);
  // Copies the last block out; its samples per channel, or -1.
  int32_t GetPlayoutData(void *destination);

  int32_t StartInputFileRecording(const char *path);
  int32_t StopInputFileRecording();
  int32_t StartOutputFileRecording(const char *path);
  int32_t StopOutputFileRecording();

private:
  // One channel taken out of a stereo recording is delivered, and copied, as mono.
  uint8_t DeliveredChannels() const;

  const std::unique_ptr<CriticalSectionWrapper> buffer_lock_;
  const std::unique_ptr<CriticalSectionWrapper> callback_lock_;
  AudioTransport *transport_ = nullptr;

  uint32_t recording_sample_rate_ = 0;
  uint32_t playout_sample_rate_ = 0;
  uint8_t recording_channels_ = 0;
  uint8_t playout_channels_ = 0;
  int32_t recording_channel_choice_ = 2;
  uint8_t recording_bytes_per_sample_ = 0;
  uint8_t playout_bytes_per_sample_ = 0;

  uint8_t record_buffer_[kMaxBufferSizeBytes] = {};
  uint32_t recorded_samples_ = 0;
  uint32_t recorded_size_ = 0;
  uint8_t playout_buffer_[kMaxBufferSizeBytes] = {};
  uint32_t playout_samples_ = 0;
  uint32_t playout_size_ = 0;

  const std::unique_ptr<WavWriter> recorded_writer_;
  const std::unique_ptr<WavWriter> played_writer_;

  uint32_t current_mic_level_ = 0;
  uint32_t new_mic_level_ = 0;
  uint32_t playout_delay_ms_ = 0;
  uint32_t recording_delay_ms_ = 0;
  int32_t clock_drift_ = 0;
};

} // namespace webrtc

#endif // AUDIO_DEVICE_AUDIO_DEVICE_BUFFER_H_
