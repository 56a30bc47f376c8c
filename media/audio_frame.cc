#include "media/audio_frame.h"

#include <algorithm>
#include <cstring>

namespace webrtc {

namespace {

int16_t Saturate(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, -32768, 32767));
}

} // namespace

int AudioFrame::ValidSamples() const {
  if (samples_per_channel_ <= 0 || num_channels_ <= 0)
    return 0;
  const int64_t total = static_cast<int64_t>(samples_per_channel_) * num_channels_;
  return static_cast<int>(std::min<int64_t>(total, kMaxDataSizeSamples));
}

void AudioFrame::UpdateFrame(int id, uint32_t /*timestamp*/, int samples_per_channel,
                             int sample_rate_hz, int /*speech_type*/, int vad_activity,
                             int channels) {
  id_ = id;
  sample_rate_hz_ = sample_rate_hz;
  vad_activity_ = vad_activity;
  num_channels_ = channels;
  if (samples_per_channel > kMaxDataSizeSamples) {
    samples_per_channel_ = 0;
    return;
  }
  samples_per_channel_ = samples_per_channel;
  std::memset(data_, 0, sizeof(int16_t) * ValidSamples());
}

void AudioFrame::CopyFrom(const AudioFrame &source) {
  if (&source == this || source.samples_per_channel_ > kMaxDataSizeSamples)
    return;
  id_ = source.id_;
  sample_rate_hz_ = source.sample_rate_hz_;
  vad_activity_ = source.vad_activity_;
  num_channels_ = source.num_channels_;
  samples_per_channel_ = source.samples_per_channel_;
  std::memcpy(data_, source.data_, sizeof(int16_t) * ValidSamples());
}

void AudioFrame::AddShifted(const AudioFrame &source, int shift) {
  if (num_channels_ != source.num_channels_)
    return;
  bool had_no_data = false;
  if (samples_per_channel_ != source.samples_per_channel_) {
    if (samples_per_channel_ != 0)
      return;
    samples_per_channel_ = source.samples_per_channel_;
    had_no_data = true;
  }
  if (vad_activity_ == kVadActive || source.vad_activity_ == kVadActive)
    vad_activity_ = kVadActive;
  else if (vad_activity_ == kVadUnknown || source.vad_activity_ == kVadUnknown)
    vad_activity_ = kVadUnknown;

  const int count = ValidSamples();
  if (had_no_data) {
    std::memcpy(data_, source.data_, sizeof(int16_t) * count);
    return;
  }
  for (int i = 0; i < count; ++i)
    data_[i] = Saturate(static_cast<int32_t>(data_[i]) + (source.data_[i] >> shift));
}

} // namespace webrtc
