// The media layers' auto-reset event with a periodic timer; usable from any thread.
#ifndef BASE_EVENT_WRAPPER_H_
#define BASE_EVENT_WRAPPER_H_

#include <cstdint>

namespace webrtc {

enum EventTypeWrapper { kEventSignaled = 1, kEventError = 2, kEventTimeout = 3 };

// Wait without limit.
constexpr uint32_t kEventInfinite = 0xFFFFFFFF;

class EventWrapper {
public:
  // A new event, unset, owned by the caller.
  static EventWrapper *Create();

  virtual ~EventWrapper() = default;
  virtual bool Set() = 0;
  virtual bool Reset() = 0;
  // kEventSignaled when the event was set (which resets it), kEventTimeout after max_time_ms,
  // kEventError when the wait failed (the event was destroyed while this thread waited on it).
  virtual EventTypeWrapper Wait(uint32_t max_time_ms) = 0;
  // Replaces a running timer. A periodic timer releases one waiting thread every time_ms (a tick
  // with nobody waiting is lost); a one-shot timer sets the event once.
  virtual bool StartTimer(bool periodic, uint32_t time_ms) = 0;
  virtual bool StopTimer() = 0;
};

} // namespace webrtc

#endif // BASE_EVENT_WRAPPER_H_
