/*
 * Passes blocks both ways through two fixed buffers. Recorded audio enters with
 * SetRecordedBuffer() and goes to the transport in DeliverRecordedData(); playout audio is fetched
 * by RequestPlayoutData() and copied out by GetPlayoutData(). Formats must be set first, because a
 * zero rate, channel count or frame size makes these steps answer -1. The buffer lock covers
 * format changes, block copies and the WAV writers, while the callback lock covers the transport
 * pointer and the calls made through it.
 */
#include "audio/device/audio_device_buffer.h"

#include <cstring>

namespace webrtc {

namespace {

constexpr int kChannelLeft = 0;
constexpr int kChannelBoth = 2;

} // namespace

// Both writers exist for the buffer's whole life, so the code below asks IsOpen() and doesn't test
// for null.
AudioDeviceBuffer::AudioDeviceBuffer(int32_t /*id*/)
    : buffer_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      callback_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      recorded_writer_(WavWriter::Create()), played_writer_(WavWriter::Create()) {}

AudioDeviceBuffer::~AudioDeviceBuffer() {
  CriticalSectionScoped lock(buffer_lock_.get());
  recorded_writer_->Close();
  played_writer_->Close();
}

int32_t AudioDeviceBuffer::SetRecordingSampleRate(uint32_t rate) {
  CriticalSectionScoped lock(buffer_lock_.get());
  recording_sample_rate_ = rate;
  return 0;
}

int32_t AudioDeviceBuffer::SetPlayoutSampleRate(uint32_t rate) {
  CriticalSectionScoped lock(buffer_lock_.get());
  playout_sample_rate_ = rate;
  return 0;
}

uint32_t AudioDeviceBuffer::RecordingSampleRate() const { return recording_sample_rate_; }
uint32_t AudioDeviceBuffer::PlayoutSampleRate() const { return playout_sample_rate_; }
uint8_t AudioDeviceBuffer::RecordingChannels() const { return recording_channels_; }
uint8_t AudioDeviceBuffer::PlayoutChannels() const { return playout_channels_; }

int32_t AudioDeviceBuffer::SetRecordingChannels(uint8_t channels) {
  CriticalSectionScoped lock(buffer_lock_.get());
  recording_channels_ = channels;
  // Despite the name, this is the size of one 16-bit frame over all channels: 2 for mono, 4 for
  // stereo. It stays 0 until channels are set, which SetRecordedBuffer() takes as "no format yet".
  recording_bytes_per_sample_ = static_cast<uint8_t>(2 * channels);
  return 0;
}

int32_t AudioDeviceBuffer::SetPlayoutChannels(uint8_t channels) {
  CriticalSectionScoped lock(buffer_lock_.get());
  playout_channels_ = channels;
  playout_bytes_per_sample_ = static_cast<uint8_t>(2 * channels);
  return 0;
}

int32_t AudioDeviceBuffer::SetRecordingChannel(int choice) {
  CriticalSectionScoped lock(buffer_lock_.get());
  if (recording_channels_ == 1)
    return -1;
  recording_channel_choice_ = choice;
  // The frame size follows what is delivered, not what the device records: both channels make 2 x
  // 2 = 4 bytes, a single one 2.
  recording_bytes_per_sample_ = choice == kChannelBoth ? 4 : 2;
  return 0;
}

int32_t AudioDeviceBuffer::RecordingChannel(int *choice) const {
  *choice = recording_channel_choice_;
  return 0;
}

int32_t AudioDeviceBuffer::RegisterAudioCallback(AudioTransport *transport) {
  // Taking the callback lock makes a change of transport wait for a call in progress on another
  // thread, so the old transport gets no further calls from here once this returns. A null pointer
  // detaches it.
  CriticalSectionScoped lock(callback_lock_.get());
  transport_ = transport;
  return 0;
}

int32_t AudioDeviceBuffer::InitPlayout() {
  CriticalSectionScoped lock(buffer_lock_.get());
  return 0;
}

int32_t AudioDeviceBuffer::InitRecording() {
  CriticalSectionScoped lock(buffer_lock_.get());
  return 0;
}

// Kept until the next delivery, which passes the two delays on as one sum.
void AudioDeviceBuffer::SetVQEData(uint32_t play_delay_ms, uint32_t rec_delay_ms,
                                   int32_t clock_drift) {
  playout_delay_ms_ = play_delay_ms;
  recording_delay_ms_ = rec_delay_ms;
  clock_drift_ = clock_drift;
}

int32_t AudioDeviceBuffer::SetRecordedBuffer(const void *samples, uint32_t samples_per_channel) {
  CriticalSectionScoped lock(buffer_lock_.get());
  if (recording_bytes_per_sample_ == 0)
    return -1;
  // Widened to 64 bits before multiplying, so a huge count can't wrap round and pass the size
  // check. 480 stereo frames make 1920 bytes; 961 make 3844, just over the limit of 3840.
  const uint64_t size = static_cast<uint64_t>(samples_per_channel) * recording_bytes_per_sample_;
  // Keep the count and size of the block the buffer really holds, so that a following delivery
  // never passes more than that.
  if (size > kMaxBufferSizeBytes)
    return -1;
  recorded_samples_ = samples_per_channel;
  recorded_size_ = static_cast<uint32_t>(size);
  if (recording_channel_choice_ == kChannelBoth) {
    std::memcpy(record_buffer_, samples, recorded_size_);
  } else {
    // Here the input is interleaved stereo and one channel is packed into consecutive 16-bit
    // samples. With the right channel chosen, i = 1 copies input[3] to byte offset 2.
    const int16_t *input = static_cast<const int16_t *>(samples);
    const int offset = recording_channel_choice_ == kChannelLeft ? 0 : 1;
    for (uint32_t i = 0; i < samples_per_channel; ++i)
      std::memcpy(record_buffer_ + 2 * i, &input[2 * i + offset], sizeof(int16_t));
  }
  // The copy is written after the channel has been picked out, so the file holds the same samples
  // that the transport gets.
  if (recorded_writer_->IsOpen())
    recorded_writer_->Write(record_buffer_, recorded_size_);
  return 0;
}

uint8_t AudioDeviceBuffer::DeliveredChannels() const {
  return recording_channel_choice_ == kChannelBoth ? recording_channels_ : 1;
}

// Returns 0 when there is no transport, and also when the transport fails; -1 means only that the
// format or the block is missing. The block isn't used up: a second call without a new
// SetRecordedBuffer() delivers the same samples again.
int32_t AudioDeviceBuffer::DeliverRecordedData() {
  CriticalSectionScoped lock(callback_lock_.get());
  if (recording_sample_rate_ == 0 || recorded_samples_ == 0 || recording_bytes_per_sample_ == 0 ||
      recording_channels_ == 0)
    return -1;
  if (transport_ == nullptr)
    return 0;
  // A local takes the answer so that a transport result of -1 leaves the last good microphone
  // level in place.
  uint32_t new_level = 0;
  const int32_t result = transport_->RecordedDataIsAvailable(
      record_buffer_, recorded_samples_, recording_bytes_per_sample_, DeliveredChannels(),
      recording_sample_rate_, recording_delay_ms_ + playout_delay_ms_, clock_drift_,
      current_mic_level_, new_level);
  if (result != -1)
    new_mic_level_ = new_level;
  return 0;
}

// Works in two stages: the format is checked and copied under the buffer lock, then the transport
// is called under the callback lock alone. Format changes on other threads therefore needn't wait
// for the transport to produce its audio.
int32_t AudioDeviceBuffer::RequestPlayoutData(uint32_t samples_per_channel) {
  uint8_t bytes_per_sample;
  uint8_t channels;
  uint32_t rate;
  {
    CriticalSectionScoped lock(buffer_lock_.get());
    if (playout_bytes_per_sample_ == 0 || playout_channels_ == 0 || playout_sample_rate_ == 0)
      return -1;
    const uint64_t size = static_cast<uint64_t>(samples_per_channel) * playout_bytes_per_sample_;
    if (size > kMaxBufferSizeBytes)
      return -1;
    // The size is fixed by the request, before the transport runs. GetPlayoutData() copies this
    // much even if fewer samples are produced.
    playout_samples_ = samples_per_channel;
    playout_size_ = static_cast<uint32_t>(size);
    bytes_per_sample = playout_bytes_per_sample_;
    channels = playout_channels_;
    rate = playout_sample_rate_;
  }
  CriticalSectionScoped lock(callback_lock_.get());
  // Stays 0 without a transport, so that case returns 0 and not an error.
  uint32_t produced = 0;
  if (transport_ != nullptr)
    transport_->NeedMorePlayData(samples_per_channel, bytes_per_sample, channels, rate,
                                 playout_buffer_, produced);
  return static_cast<int32_t>(produced);
}

// The destination must have room for the whole requested block, at most kMaxBufferSizeBytes. The
// result is the count that was asked for, not the count produced, and is 0 before the first
// accepted request.
int32_t AudioDeviceBuffer::GetPlayoutData(void *destination) {
  CriticalSectionScoped lock(buffer_lock_.get());
  if (playout_size_ > kMaxBufferSizeBytes)
    return -1;
  std::memcpy(destination, playout_buffer_, playout_size_);
  if (played_writer_->IsOpen())
    played_writer_->Write(playout_buffer_, playout_size_);
  return static_cast<int32_t>(playout_samples_);
}

int32_t AudioDeviceBuffer::StartInputFileRecording(const char *path) {
  CriticalSectionScoped lock(buffer_lock_.get());
  // The file takes the rate and channel count in force now, so the recording format and channel
  // choice have to be set before the copy starts.
  recorded_writer_->SetSampleRate(recording_sample_rate_);
  recorded_writer_->SetChannels(DeliveredChannels());
  recorded_writer_->SetBitsPerSample(16);
  return recorded_writer_->Open(path);
}

int32_t AudioDeviceBuffer::StopInputFileRecording() {
  CriticalSectionScoped lock(buffer_lock_.get());
  recorded_writer_->Close();
  return 0;
}

int32_t AudioDeviceBuffer::StartOutputFileRecording(const char *path) {
  CriticalSectionScoped lock(buffer_lock_.get());
  played_writer_->SetSampleRate(playout_sample_rate_);
  played_writer_->SetChannels(playout_channels_);
  played_writer_->SetBitsPerSample(16);
  return played_writer_->Open(path);
}

int32_t AudioDeviceBuffer::StopOutputFileRecording() {
  CriticalSectionScoped lock(buffer_lock_.get());
  played_writer_->Close();
  return 0;
}

} // namespace webrtc
