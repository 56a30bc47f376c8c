/*
 * A flag under a mutex holds the state and the condition variable only announces changes, so a Set
 * that comes before the wait is not lost.
 */
#include "base/event.h"

#include <chrono>

namespace talk_base {

Event::Event(bool manual_reset, bool initially_signaled)
    : manual_reset_(manual_reset), signaled_(initially_signaled) {}

void Event::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  signaled_ = true;
  if (manual_reset_)
    condition_.notify_all();
  else
    condition_.notify_one();
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  signaled_ = false;
}

bool Event::Wait(int milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto is_signaled = [this] { return signaled_; };
  if (milliseconds == kForever)
    condition_.wait(lock, is_signaled);
  else if (!condition_.wait_for(
               lock, std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds), is_signaled))
    return false;
  // Cleared under the same lock that saw it set, so no second waiter can pass on one Set.
  if (!manual_reset_)
    signaled_ = false;
  return true;
}

} // namespace talk_base
