#include "audio/processing/audio_buffer.h"

#include <algorithm>
#include <iterator>

#include "media/audio_frame.h"

namespace webrtc {

AudioBuffer::AudioBuffer(int max_num_channels, int samples_per_channel)
    : max_num_channels_(max_num_channels), num_channels_(max_num_channels),
      samples_per_channel_(samples_per_channel),
      samples_per_split_channel_(
          samples_per_channel == kMaxSamplesPerChannel ? kMaxSplitSamples : samples_per_channel),
      reference_(max_num_channels, Channel(kMaxSamplesPerChannel, 0)) {
  if (max_num_channels_ > 1) {
    channels_.assign(max_num_channels_, Channel(kMaxSamplesPerChannel, 0));
    mixed_low_pass_.assign(max_num_channels_, Channel(kMaxSamplesPerChannel, 0));
  }
  if (samples_per_channel_ == kMaxSamplesPerChannel)
    split_.resize(max_num_channels_);
}

int16_t *AudioBuffer::data(int channel) {
  return frame_data_ != nullptr ? frame_data_ : channels_[channel].data();
}

int16_t *AudioBuffer::low_pass_split_data(int channel) {
  return is_split() ? split_[channel].low : data(channel);
}

int16_t *AudioBuffer::high_pass_split_data(int channel) {
  return is_split() ? split_[channel].high : nullptr;
}

const int16_t *AudioBuffer::low_pass_reference(int channel) const {
  return reference_copied_ ? reference_[channel].data() : nullptr;
}

const int16_t *AudioBuffer::mixed_low_pass_data() {
  if (num_channels_ < 2)
    return low_pass_split_data(0);
  const int16_t *left = low_pass_split_data(0);
  const int16_t *right = low_pass_split_data(1);
  Channel &mixed = mixed_low_pass_[0];
  for (int i = 0; i < samples_per_split_channel_; ++i)
    mixed[i] = static_cast<int16_t>((left[i] + right[i]) >> 1);
  return mixed.data();
}

void AudioBuffer::DeinterleaveFrom(AudioFrame *frame) {
  num_channels_ = std::min(frame->num_channels_, max_num_channels_);
  data_was_mixed_ = false;
  reference_copied_ = false;
  activity_ = frame->vad_activity_;
  if (num_channels_ == 1) {
    frame_data_ = frame->data_;
    return;
  }
  frame_data_ = nullptr;
  for (int ch = 0; ch < num_channels_; ++ch)
    for (int i = 0; i < samples_per_channel_; ++i)
      channels_[ch][i] = frame->data_[i * frame->num_channels_ + ch];
}

void AudioBuffer::InterleaveTo(AudioFrame *frame, bool data_changed) const {
  frame->vad_activity_ = activity_;
  if (!data_changed)
    return;
  if (num_channels_ == 1) {
    // A mono frame was changed in place; only a mixed-down stereo block is copied back.
    if (!data_was_mixed_)
      return;
    std::copy(channels_[0].begin(), channels_[0].begin() + samples_per_channel_, frame->data_);
    return;
  }
  for (int ch = 0; ch < num_channels_; ++ch)
    for (int i = 0; i < samples_per_channel_; ++i)
      frame->data_[i * num_channels_ + ch] = channels_[ch][i];
}

void AudioBuffer::Mix() {
  if (num_channels_ != 2)
    return;
  for (int i = 0; i < samples_per_channel_; ++i)
    channels_[0][i] = static_cast<int16_t>((channels_[0][i] + channels_[1][i]) >> 1);
  num_channels_ = 1;
  data_was_mixed_ = true;
}

void AudioBuffer::CopyLowPassToReference() {
  reference_copied_ = true;
  for (int ch = 0; ch < num_channels_; ++ch) {
    const int16_t *low = low_pass_split_data(ch);
    std::copy(low, low + samples_per_split_channel_, reference_[ch].begin());
  }
}

void AudioBuffer::SplitIntoBands() {
  const BandSplitRoutines *qmf = BandSplitRoutines::Get();
  if (!is_split() || qmf == nullptr)
    return;
  for (int ch = 0; ch < num_channels_; ++ch) {
    SplitChannel &bands = split_[ch];
    qmf->analysis(data(ch), samples_per_channel_, bands.low, bands.high, bands.analysis1,
                  bands.analysis2);
  }
}

void AudioBuffer::ClearBandSplitStates() {
  for (SplitChannel &bands : split_) {
    std::fill(std::begin(bands.analysis1), std::end(bands.analysis1), 0);
    std::fill(std::begin(bands.analysis2), std::end(bands.analysis2), 0);
    std::fill(std::begin(bands.synthesis1), std::end(bands.synthesis1), 0);
    std::fill(std::begin(bands.synthesis2), std::end(bands.synthesis2), 0);
  }
}

void AudioBuffer::MergeBands() {
  const BandSplitRoutines *qmf = BandSplitRoutines::Get();
  if (!is_split() || qmf == nullptr)
    return;
  for (int ch = 0; ch < num_channels_; ++ch) {
    SplitChannel &bands = split_[ch];
    qmf->synthesis(bands.low, bands.high, samples_per_split_channel_, data(ch), bands.synthesis1,
                   bands.synthesis2);
  }
}

} // namespace webrtc
