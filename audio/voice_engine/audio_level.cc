/*
 * Meters a stream of audio frames under one lock. Each frame adds its playing time and its largest
 * sample to running totals, and the eleventh frame of a period turns those totals into the level,
 * the full-range peak and the peak average that the getters return. Between updates the getters
 * keep answering the last period's values, while the duration moves with each frame that has a
 * rate. An optional estimator sees the same frames and supplies the RMS figure.
 */
#include "audio/voice_engine/audio_level.h"

#include <algorithm>

#include "audio/processing/signal_processing_library.h"
#include "media/audio_frame.h"

namespace webrtc {
namespace voe {

namespace {

constexpr uint8_t kLevelTable[33] = {0, 1, 2, 3, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 7, 7,
                                     7, 7, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
// A level is computed on the eleventh frame since the last one.
constexpr int kUpdatePeriodFrames = 11;

} // namespace

AudioLevel::AudioLevel(std::unique_ptr<RmsLevelEstimator> rms) : rms_(std::move(rms)) {
  if (rms_)
    rms_->Reset();
}

void AudioLevel::ComputeLevel(const AudioFrame &frame) {
  std::lock_guard<std::mutex> hold(lock_);
  if (rms_)
    rms_->Process(frame);
  // A frame without a rate adds no time rather than dividing by zero.
  if (frame.sample_rate_hz_ > 0 && frame.samples_per_channel_ > 0)
    duration_ms_ += frame.samples_per_channel_ * 1000 / frame.sample_rate_hz_;

  // Clamped to the frame buffer's capacity, so an oversized header cannot make the peak search
  // read past data_; a non-positive dimension leaves zero samples.
  size_t count = 0;
  if (frame.samples_per_channel_ > 0 && frame.num_channels_ > 0)
    count = std::min<size_t>(static_cast<size_t>(frame.samples_per_channel_) *
                                 static_cast<size_t>(frame.num_channels_),
                             AudioFrame::kMaxDataSizeSamples);
  const int16_t frame_max = SignalProcessingLibrary::MaxAbsValueW16(frame.data_, count);
  absolute_max_ = std::max(absolute_max_, frame_max);
  maxima_sum_ += frame_max;

  // Tests the old value and then increments: count_ is 10 when the eleventh frame arrives.
  if (count_++ != kUpdatePeriodFrames - 1)
    return;
  peak_average_ = std::max(peak_average_, maxima_sum_ / kUpdatePeriodFrames);
  level_full_range_ = absolute_max_;
  maxima_sum_ = 0;
  count_ = 0;
  // At most 32767 / 1000 = 32, the table's last index. Peaks of 251 to 999 would divide to 0 and
  // are lifted to entry 1.
  int position = absolute_max_ / 1000;
  if (position == 0 && absolute_max_ > 250)
    position = 1;
  level_ = kLevelTable[position];
  // A quarter of the peak carries over, so the meter falls gradually: 5000 leaves 1250 as the next
  // period's floor.
  absolute_max_ >>= 2;
}

uint8_t AudioLevel::Level() const {
  std::lock_guard<std::mutex> hold(lock_);
  return level_;
}

int16_t AudioLevel::LevelFullRange() const {
  std::lock_guard<std::mutex> hold(lock_);
  return level_full_range_;
}

int32_t AudioLevel::PeakAverage() const {
  std::lock_guard<std::mutex> hold(lock_);
  return peak_average_;
}

int32_t AudioLevel::Duration() const {
  std::lock_guard<std::mutex> hold(lock_);
  return duration_ms_;
}

int32_t AudioLevel::RmsLevel() const {
  std::lock_guard<std::mutex> hold(lock_);
  return rms_ ? rms_->RMSAmplitude() : 0;
}

void AudioLevel::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  absolute_max_ = 0;
  count_ = 0;
  level_ = 0;
  level_full_range_ = 0;
  maxima_sum_ = 0;
  peak_average_ = 0;
  duration_ms_ = 0;
  if (rms_)
    rms_->Reset();
}

} // namespace voe
} // namespace webrtc
