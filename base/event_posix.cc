/*
 * Waiters sleep on a condition variable until the event is set or closed, and a waiter released by
 * a signal clears the flag. The timer thread drives the same event, through Pulse for periodic
 * ticks and Set for a one-shot. It takes mutex_ during a tick, so the timer has locks of its own
 * and is joined without mutex_ held.
 */
#include "base/event_posix.h"

#include <chrono>

namespace webrtc {

EventWrapper *EventWrapper::Create() { return new EventPosix(); }

EventPosix::~EventPosix() {
  // The timer goes first: its thread calls Set and Pulse, so it must be joined before the members
  // go.
  StopTimer();
  std::unique_lock<std::mutex> lock(mutex_);
  closed_ = true;
  signaled_changed_.notify_all();
  // A woken waiter still needs mutex_ and the counters, so destruction waits until the last one
  // has left.
  waiters_left_.wait(lock, [this] { return waiters_ == 0; });
}

bool EventPosix::Set() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    signaled_ = true;
  }
  signaled_changed_.notify_one();
  return true;
}

bool EventPosix::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  signaled_ = false;
  return true;
}

void EventPosix::Pulse() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // With nobody waiting, a set flag would let a later Wait return for a tick already past.
    if (waiters_ == 0) {
      return;
    }
    signaled_ = true;
  }
  signaled_changed_.notify_one();
}

EventTypeWrapper EventPosix::Wait(uint32_t max_time_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (closed_) {
    return kEventError;
  }
  ++waiters_;
  auto is_woken = [this] { return signaled_ || closed_; };
  bool woken = true;
  if (max_time_ms == kEventInfinite) {
    signaled_changed_.wait(lock, is_woken);
  } else {
    woken = signaled_changed_.wait_for(lock, std::chrono::milliseconds(max_time_ms), is_woken);
  }
  --waiters_;
  if (closed_) {
    waiters_left_.notify_all();
    return kEventError;
  }
  if (!woken) {
    return kEventTimeout;
  }
  signaled_ = false;
  return kEventSignaled;
}

bool EventPosix::StartTimer(bool periodic, uint32_t time_ms) {
  std::lock_guard<std::mutex> control(timer_control_mutex_);
  // Joins the old thread first, since assigning to a joinable std::thread ends the program. A zero
  // time_ms therefore still stops the running timer.
  StopTimerThread();
  if (time_ms == 0) {
    return false;
  }
  std::lock_guard<std::mutex> lock(timer_mutex_);
  timer_stop_ = false;
  timer_thread_ =
      std::thread(&EventPosix::RunTimer, this, periodic, std::chrono::milliseconds(time_ms));
  return true;
}

bool EventPosix::StopTimer() {
  std::lock_guard<std::mutex> control(timer_control_mutex_);
  StopTimerThread();
  return true;
}

void EventPosix::StopTimerThread() {
  {
    std::lock_guard<std::mutex> lock(timer_mutex_);
    timer_stop_ = true;
  }
  timer_stop_requested_.notify_all();
  if (timer_thread_.joinable()) {
    timer_thread_.join();
  }
}

void EventPosix::RunTimer(bool periodic, std::chrono::milliseconds period) {
  // Ticks are scheduled on absolute times so that they do not drift; a tick that fell behind by
  // more than a period is not made up.
  auto next_tick = std::chrono::steady_clock::now() + period;
  std::unique_lock<std::mutex> lock(timer_mutex_);
  while (!timer_stop_requested_.wait_until(lock, next_tick, [this] { return timer_stop_; })) {
    if (!periodic) {
      lock.unlock();
      Set();
      return;
    }
    Pulse();
    next_tick += period;
    auto now = std::chrono::steady_clock::now();
    // With a period of 10, a tick due at 100 but served at 125 gives 110, already past, so the
    // next is due at 135.
    if (next_tick < now) {
      next_tick = now + period;
    }
  }
}

} // namespace webrtc
