#include "platform/core_audio/kernel_event.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct KernelEvent {
  explicit KernelEvent(bool manual) : manual_reset(manual) {}
  const bool manual_reset;
  bool set = false;
  // The conditions of the threads waiting on this event, under EventLock.
  std::vector<std::condition_variable *> waiters;
};

namespace {

// One lock for all events, so that a wait on several of them sees them all under it; each wait
// has a condition of its own, so that setting an event wakes only the threads waiting on it.
std::mutex &EventLock() {
  static std::mutex lock;
  return lock;
}

} // namespace

HANDLE CreateEvent(bool manual_reset) { return new KernelEvent(manual_reset); }

void CloseHandle(HANDLE event) { delete event; }

bool SetEvent(HANDLE event) {
  if (!event)
    return false;
  std::lock_guard<std::mutex> hold(EventLock());
  event->set = true;
  // Under the lock: a waiter takes its condition off the lists before it returns.
  for (std::condition_variable *waiter : event->waiters)
    waiter->notify_one();
  return true;
}

bool ResetEvent(HANDLE event) {
  if (!event)
    return false;
  std::lock_guard<std::mutex> hold(EventLock());
  event->set = false;
  return true;
}

uint32_t WaitForMultipleObjects(uint32_t count, const HANDLE *events, uint32_t timeout_ms) {
  if (count == 0 || !events)
    return WAIT_FAILED;
  for (uint32_t i = 0; i < count; ++i) {
    if (!events[i])
      return WAIT_FAILED;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::condition_variable changed;
  std::unique_lock<std::mutex> hold(EventLock());
  for (uint32_t i = 0; i < count; ++i)
    events[i]->waiters.push_back(&changed);
  uint32_t answer = WAIT_TIMEOUT;
  for (;;) {
    for (uint32_t i = 0; i < count && answer == WAIT_TIMEOUT; ++i) {
      if (events[i]->set) {
        if (!events[i]->manual_reset)
          events[i]->set = false;
        answer = WAIT_OBJECT_0 + i;
      }
    }
    if (answer != WAIT_TIMEOUT)
      break;
    if (timeout_ms == INFINITE) {
      changed.wait(hold);
    } else if (changed.wait_until(hold, deadline) == std::cv_status::timeout) {
      break;
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    std::vector<std::condition_variable *> &waiters = events[i]->waiters;
    waiters.erase(std::find(waiters.begin(), waiters.end(), &changed));
  }
  return answer;
}

bool QueryPerformanceFrequency(int64_t *frequency) {
  *frequency = 10000000;
  return true;
}

bool QueryPerformanceCounter(int64_t *counter) {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  *counter = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
  return true;
}

void Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
