/*
 * Keeps a running sum of squared samples and a sample count across frames; RMS() turns them into a
 * level and clears both, while RMSAmplitude() only reads them, so a caller wanting both must ask
 * for the amplitude first.
 */
#include "audio/processing/rms_level_estimator.h"

#include <algorithm>
#include <cmath>

#include "media/audio_frame.h"

namespace webrtc {

namespace {
constexpr int kSilenceDb = 127;
} // namespace

void RmsLevelEstimator::Reset() {
  sum_of_squares_ = 0;
  sample_count_ = 0;
}

uint64_t RmsLevelEstimator::Process(const AudioFrame &frame) {
  const int count = std::clamp(frame.samples_per_channel_ * frame.num_channels_, 0,
                               AudioFrame::kMaxDataSizeSamples);
  const int shift = frame.num_channels_ != 1 ? 1 : 0;
  uint64_t energy = 0;
  for (int i = 0; i < count; ++i) {
    // Widened to 64 bits before squaring; the shift rounds down, so -3 becomes -2.
    const int64_t sample = frame.data_[i] >> shift;
    energy += static_cast<uint64_t>(sample * sample);
  }
  sum_of_squares_ += energy;
  sample_count_ += count;
  return energy;
}

int RmsLevelEstimator::ProcessMuted(const AudioFrame &frame) {
  sample_count_ += frame.samples_per_channel_;
  return frame.samples_per_channel_;
}

int RmsLevelEstimator::RMS() {
  int level = kSilenceDb;
  // Also keeps zero out of the logarithm and the division.
  if (sample_count_ != 0 && sum_of_squares_ != 0) {
    const double db = 10.0 * std::log10(static_cast<double>(sum_of_squares_) /
                                        (static_cast<double>(sample_count_) * (1 << 30)));
    // Negated and rounded to the nearest whole number: -19.6 dB gives 20.
    level = db > 0 ? 0 : static_cast<int>(-std::max(db, -127.0) + 0.5);
  }
  Reset();
  return level;
}

int RmsLevelEstimator::RMSAmplitude() const {
  if (sample_count_ == 0 || sum_of_squares_ == 0)
    return 0;
  const double amplitude =
      std::round(std::sqrt(static_cast<double>(sum_of_squares_) / sample_count_));
  // Mono samples of -32768 would give 32768, hence the cap.
  return static_cast<int>(std::min(amplitude, 32767.0));
}

} // namespace webrtc
