#include "base/tick_time.h"

#include <mutex>

#include "base/clock.h"

namespace webrtc {
namespace {

struct WrapState {
  std::mutex mutex;
  uint32_t last_reading = 0;
  int64_t wrap_count = 0;
};

WrapState &ProcessWrapState() {
  static WrapState state;
  return state;
}

} // namespace

TickTime TickTime::Now() { return TickTime(MillisecondTimestamp()); }

int64_t TickTime::MillisecondTimestamp() {
  WrapState &state = ProcessWrapState();
  // The clock is read under the lock: a reading taken before the wrap but stored after another
  // thread's post-wrap reading would otherwise count the same wrap twice.
  std::lock_guard<std::mutex> lock(state.mutex);
  const auto reading = static_cast<uint32_t>(talk_base::ClockTimeMillis());
  // Near the wrap first: elsewhere the reading's history does not matter.
  if (state.last_reading > 0xF0000000 && reading < 0x0FFFFFFF && reading < state.last_reading) {
    ++state.wrap_count;
  }
  state.last_reading = reading;
  return (state.wrap_count << 32) + reading;
}

} // namespace webrtc
