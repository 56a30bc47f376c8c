/*
 * Keeps a running level of kilobits: Fill adds what the encoder produced, Leak takes out one
 * frame's share of the target rate, and Drop compares the level with a size worth half a second.
 * Leak also sets the per-frame target and the key frame spread that Drop and Fill read later.
 */
#include "video/coding/frame_drop_bucket.h"

#include <algorithm>

namespace webrtc {
namespace {

constexpr float kKbitsPerByte = 8.0f / 1000.0f;

} // namespace

void FrameDropBucket::Reset() {
  key_frame_ratio_.Reset(0.99f);
  // One key frame in 300 until frames say otherwise.
  key_frame_ratio_.Apply(1, 1.0f / 300.0f);
  key_frame_size_.Reset(0.9f);
  key_frame_compensation_count_ = 0;
  level_ = 0;
  average_fill_ = 0;
  drop_credit_ = 0;
  size_ = 150;
  target_kbps_ = 300;
  key_frame_spread_ = 15;
  enabled_ = true;
}

void FrameDropBucket::SetRate(float kbps) {
  // Needs the old target for the scaling: at level 120, going from 300 to 200 kbps gives size 100
  // and level 120 * 200 / 300 = 80.
  const float new_size = kbps * 0.5f;
  if (target_kbps_ > 0 && kbps < target_kbps_ && level_ > new_size)
    level_ = level_ * kbps / target_kbps_;
  size_ = new_size;
  target_kbps_ = kbps;
}

void FrameDropBucket::Fill(size_t bytes, bool key_frame) {
  float kbits = static_cast<float>(bytes) * kKbitsPerByte;
  if (!key_frame) {
    key_frame_ratio_.Apply(1, 0);
  } else {
    key_frame_size_.Apply(1, kbits);
    key_frame_ratio_.Apply(1, 1);
    // Only the excess over the smoothed size enters now; Leak charges the rest over the counted
    // frames. At spread 15, a ratio of 0.1 gives 10 frames.
    kbits = std::max(0.0f, kbits - key_frame_size_.value());
    const float ratio = key_frame_ratio_.value();
    if (ratio > 0.00001f && key_frame_spread_ > 1 / ratio)
      key_frame_compensation_count_ = static_cast<int32_t>(1 / ratio + 0.5f);
    else
      key_frame_compensation_count_ = static_cast<int32_t>(key_frame_spread_ + 0.5f);
  }
  level_ += kbits;
  average_fill_ = 0.99f * average_fill_ + 0.01f * kbits;
}

void FrameDropBucket::Leak(uint32_t frame_rate) {
  if (!enabled_ || frame_rate == 0 || target_kbps_ < 0)
    return;
  key_frame_spread_ = static_cast<float>(frame_rate) / 2;
  target_per_frame_ = target_kbps_ / static_cast<float>(frame_rate);
  float compensation = 0;
  if (key_frame_compensation_count_ > 0) {
    const float ratio = key_frame_ratio_.value();
    if (ratio > 0 && key_frame_spread_ > 1 / ratio)
      compensation = ratio * key_frame_size_.value();
    else
      compensation = key_frame_size_.value() / key_frame_spread_;
    --key_frame_compensation_count_;
  }
  // At 300 kbps and 30 frames a second the share is 10; a compensation of 4 leaves a leak of 6.
  level_ = std::max(0.0f, level_ - (target_per_frame_ - compensation));
}

bool FrameDropBucket::Drop() {
  if (!enabled_)
    return false;
  bool drop = false;
  if (level_ > size_) {
    drop = true;
    drop_credit_ = 0;
  }
  overshoot_ = std::max(0.99f * overshoot_, average_fill_ - target_per_frame_);
  drop_credit_ += overshoot_;
  // With average fill 12 and target 10, credit grows by 2 a call, so every sixth call may drop, if
  // the bucket is over half full.
  if (drop_credit_ >= average_fill_) {
    drop_credit_ -= average_fill_;
    drop = level_ > size_ / 2;
  }
  return drop;
}

void FrameDropBucket::AddKbits(float kbits) {
  if (enabled_)
    level_ += kbits;
}

} // namespace webrtc
