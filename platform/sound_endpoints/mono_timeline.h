// 16 kHz mono samples on a shared time axis (ticks of 1/16000 s of the steady clock), so that
// what a speaker played and what a microphone heard at the same moment line up. Blocks of any
// rate and channel count go in (nearest sample, channels averaged); the last two seconds are
// kept. Any thread; an internal lock guards the samples.
#ifndef PLATFORM_SOUND_ENDPOINTS_MONO_TIMELINE_H_
#define PLATFORM_SOUND_ENDPOINTS_MONO_TIMELINE_H_

#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/sound_endpoints/virtual_endpoint.h"

namespace sound_endpoints {

class MonoTimeline {
public:
  static constexpr int kRate = 16000;
  static constexpr size_t kKeptTicks = 2 * kRate;

  static int64_t TickAt(int64_t time_us) { return time_us * kRate / 1000000; }

  void Push(const int16_t *samples, size_t frames, const EndpointFormat &format, int64_t first_us);
  // The tick after the last one pushed; 0 before any push.
  int64_t EndTick() const;
  // `count` samples from `tick`; ticks not held read as zeros.
  void Read(int64_t tick, size_t count, int16_t *out) const;
  void Clear();

private:
  mutable std::mutex lock_;
  std::deque<int16_t> samples_;
  int64_t first_tick_ = 0;
  int64_t end_tick_ = 0;
};

} // namespace sound_endpoints

#endif // PLATFORM_SOUND_ENDPOINTS_MONO_TIMELINE_H_
