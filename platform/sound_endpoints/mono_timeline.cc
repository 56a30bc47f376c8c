#include "platform/sound_endpoints/mono_timeline.h"

namespace sound_endpoints {

void MonoTimeline::Push(const int16_t *samples, size_t frames, const EndpointFormat &format,
                        int64_t first_us) {
  if (frames == 0 || format.sample_rate <= 0 || format.channels <= 0)
    return;
  const int64_t rate = format.sample_rate;
  const int64_t end_us = first_us + int64_t(frames) * 1000000 / rate;
  std::lock_guard<std::mutex> hold(lock_);
  int64_t tick = TickAt(first_us + 1000000 / kRate - 1); // the first tick at or after first_us
  if (samples_.empty() || tick > end_tick_ + int64_t(kKeptTicks)) {
    samples_.clear();
    first_tick_ = end_tick_ = tick;
  } else if (tick < end_tick_) {
    tick = end_tick_; // rounding overlap with the last block
  }
  // A gap since the last block reads as silence.
  for (; end_tick_ < tick; ++end_tick_)
    samples_.push_back(0);
  for (; tick * 1000000 / kRate < end_us; ++tick) {
    int64_t index = (tick * 1000000 / kRate - first_us) * rate / 1000000;
    if (index < 0)
      index = 0;
    if (index >= int64_t(frames))
      break;
    int sum = 0;
    for (int c = 0; c < format.channels; ++c)
      sum += samples[size_t(index) * format.channels + c];
    samples_.push_back(int16_t(sum / format.channels));
    end_tick_ = tick + 1;
  }
  while (samples_.size() > kKeptTicks) {
    samples_.pop_front();
    ++first_tick_;
  }
}

int64_t MonoTimeline::EndTick() const {
  std::lock_guard<std::mutex> hold(lock_);
  return end_tick_;
}

void MonoTimeline::Read(int64_t tick, size_t count, int16_t *out) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (size_t i = 0; i < count; ++i) {
    int64_t at = tick + int64_t(i);
    out[i] = (at >= first_tick_ && at < end_tick_) ? samples_[size_t(at - first_tick_)] : 0;
  }
}

void MonoTimeline::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  samples_.clear();
  first_tick_ = end_tick_ = 0;
}

} // namespace sound_endpoints
