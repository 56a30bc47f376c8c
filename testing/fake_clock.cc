/*
 * Keeps the time in one atomic nanosecond count that moves only when a test sets or advances it.
 */
#include "testing/fake_clock.h"

#include <cassert>

#include "base/message_queue_manager.h"

namespace talk_base {
namespace {
constexpr int64_t kNanosPerMilli = 1000000;
} // namespace

FakeClock::FakeClock(int64_t start_millis) : nanos_(start_millis * kNanosPerMilli) {}

int64_t FakeClock::TimeNanos() const { return nanos_.load(std::memory_order_acquire); }

void FakeClock::SetTimeMillis(int64_t millis) {
  // Time may stand still but not go back.
  assert(millis * kNanosPerMilli >= TimeNanos());
  nanos_.store(millis * kNanosPerMilli, std::memory_order_release);
  // Must follow the store, so that the woken queues see the new time.
  MessageQueueManager::Instance()->WakeUpAll();
}

void FakeClock::AdvanceTimeMillis(int64_t millis) {
  assert(millis >= 0);
  nanos_.fetch_add(millis * kNanosPerMilli, std::memory_order_acq_rel);
  MessageQueueManager::Instance()->WakeUpAll();
}

// The base is built first, so the clock already holds its start time when installed.
ScopedFakeClock::ScopedFakeClock(int64_t start_millis)
    : FakeClock(start_millis), previous_(SetClockForTesting(this)) {}

// Nested clocks must end in reverse order for the right one to return.
ScopedFakeClock::~ScopedFakeClock() { SetClockForTesting(previous_); }

} // namespace talk_base
