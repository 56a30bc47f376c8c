#include "base/clock.h"

#include <time.h>

#include <atomic>

namespace talk_base {
namespace {

std::atomic<ClockInterface *> g_test_clock{nullptr};

int64_t SystemMonotonicNanos() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

int64_t ClockTimeNanos() {
  ClockInterface *clock = g_test_clock.load(std::memory_order_acquire);
  return clock ? clock->TimeNanos() : SystemMonotonicNanos();
}

int64_t ClockTimeMillis() { return ClockTimeNanos() / 1000000; }

ClockInterface *SetClockForTesting(ClockInterface *clock) {
  return g_test_clock.exchange(clock, std::memory_order_acq_rel);
}

} // namespace talk_base
