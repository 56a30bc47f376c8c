// One captured or far-end 10 ms block held by channel for the processing components: the full
// band, the low and high bands when the block is split (32 kHz), mixes and the low-band
// reference for mobile echo control. A mono frame is used in place. Built by the processing
// module at (re)initialisation and used under its lock.
#ifndef AUDIO_PROCESSING_AUDIO_BUFFER_H_
#define AUDIO_PROCESSING_AUDIO_BUFFER_H_

#include <cstdint>
#include <vector>

#include "audio/processing/band_split_routines.h"

namespace webrtc {

class AudioFrame;

class AudioBuffer {
public:
  static constexpr int kMaxSamplesPerChannel = 320;
  static constexpr int kMaxSplitSamples = 160;

  // For up to `max_num_channels` (1 or 2) channels of `samples_per_channel` (rate / 100).
  AudioBuffer(int max_num_channels, int samples_per_channel);
  virtual ~AudioBuffer() = default;
  AudioBuffer(const AudioBuffer &) = delete;
  AudioBuffer &operator=(const AudioBuffer &) = delete;

  int16_t *data(int channel);
  // The low band when the block is split, else the full band.
  int16_t *low_pass_split_data(int channel);
  // Null unless the block is split.
  int16_t *high_pass_split_data(int channel);
  // Null unless the low bands were copied by CopyLowPassToReference.
  const int16_t *low_pass_reference(int channel) const;
  // (a + b) >> 1 of channels 0 and 1's low bands (channel 0's low band when mono).
  const int16_t *mixed_low_pass_data();

  int num_channels() const { return num_channels_; }
  int samples_per_channel() const { return samples_per_channel_; }
  int samples_per_split_channel() const { return samples_per_split_channel_; }
  bool is_split() const { return !split_.empty(); }
  int activity() const { return activity_; }
  void set_activity(int activity) { activity_ = activity; }

  // Takes the frame's samples (a mono frame in place) and its voice-activity mark. The frame
  // must have this buffer's samples per channel and at most its channels.
  void DeinterleaveFrom(AudioFrame *frame);
  // Gives the frame the voice-activity mark and, when `data_changed`, the samples.
  void InterleaveTo(AudioFrame *frame, bool data_changed) const;
  // Stereo to mono: (left + right) >> 1.
  void Mix();
  void CopyLowPassToReference();
  // Split blocks (32 kHz): every channel into its low and high band, and the bands back into
  // the channel, with the library's QMF filters and the channel's filter states.
  void SplitIntoBands();
  void MergeBands();
  // Zeroes every channel's band-split filter states.
  void ClearBandSplitStates();

private:
  struct SplitChannel {
    int16_t low[kMaxSplitSamples] = {};
    int16_t high[kMaxSplitSamples] = {};
    int32_t analysis1[kQmfStateWords] = {};
    int32_t analysis2[kQmfStateWords] = {};
    int32_t synthesis1[kQmfStateWords] = {};
    int32_t synthesis2[kQmfStateWords] = {};
  };
  using Channel = std::vector<int16_t>;

  const int max_num_channels_;
  int num_channels_;
  bool data_was_mixed_ = false;
  const int samples_per_channel_;
  const int samples_per_split_channel_;
  bool reference_copied_ = false;
  int activity_ = 2;
  int16_t *frame_data_ = nullptr;
  std::vector<Channel> channels_;
  std::vector<SplitChannel> split_;
  std::vector<Channel> mixed_low_pass_;
  std::vector<Channel> reference_;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_AUDIO_BUFFER_H_
