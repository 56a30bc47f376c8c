#include "platform/core_audio/kernel_event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct KernelEvent {
  bool manual_reset;
  bool set = false;
};

namespace {

// One lock and one condition for all events: waits are few and short, and a wait on several
// events needs to see all of them change under the same lock.
std::mutex &EventLock() {
  static std::mutex lock;
  return lock;
}
std::condition_variable &EventChanged() {
  static std::condition_variable changed;
  return changed;
}

} // namespace

HANDLE CreateEvent(bool manual_reset) { return new KernelEvent{manual_reset}; }

void CloseHandle(HANDLE event) { delete event; }

bool SetEvent(HANDLE event) {
  if (!event)
    return false;
  {
    std::lock_guard<std::mutex> hold(EventLock());
    event->set = true;
  }
  EventChanged().notify_all();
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
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::unique_lock<std::mutex> hold(EventLock());
  for (;;) {
    for (uint32_t i = 0; i < count; ++i) {
      if (events[i]->set) {
        if (!events[i]->manual_reset)
          events[i]->set = false;
        return WAIT_OBJECT_0 + i;
      }
    }
    if (timeout_ms == INFINITE) {
      EventChanged().wait(hold);
    } else if (EventChanged().wait_until(hold, deadline) == std::cv_status::timeout) {
      return WAIT_TIMEOUT;
    }
  }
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
