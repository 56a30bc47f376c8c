// A waitable event served by the physical socket server's wait, and the server's wake-up built on
// it. The event is an eventfd, so `Signal` may be called from any thread; the rest runs on the
// server's thread.
#ifndef BASE_EVENT_DISPATCHER_H_
#define BASE_EVENT_DISPATCHER_H_

#include <atomic>

#include "base/dispatcher.h"

namespace talk_base {

class PhysicalSocketServer;

class EventDispatcher : public Dispatcher {
public:
  // Registers with `server` when the event could be created.
  explicit EventDispatcher(PhysicalSocketServer *server);
  ~EventDispatcher() override;
  EventDispatcher(const EventDispatcher &) = delete;
  EventDispatcher &operator=(const EventDispatcher &) = delete;

  // Sets the event: the server's current or next wait serves this dispatcher.
  virtual void Signal();

  uint32_t GetRequestedEvents() override { return 0; }
  // Resets the event.
  void OnPreEvent(uint32_t flags) override;
  void OnEvent(uint32_t, int) override {}
  int GetWSAEvent() override { return event_fd_; }
  int GetSocket() override { return -1; }
  bool CheckSignalClose() override { return false; }

private:
  PhysicalSocketServer *server_;
  int event_fd_;
};

// The wake-up: serving it ends the wait in progress. Every post wakes the queue's server, so
// wake-ups that come while one is still pending cost no system call.
class Signaler : public EventDispatcher {
public:
  Signaler(PhysicalSocketServer *server, bool *waiting);
  void Signal() override;
  void OnPreEvent(uint32_t flags) override;
  void OnEvent(uint32_t flags, int error) override;

private:
  bool *waiting_;
  std::atomic<bool> pending_{false};
};

} // namespace talk_base

#endif // BASE_EVENT_DISPATCHER_H_
