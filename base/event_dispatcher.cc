#include "base/event_dispatcher.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "base/physical_socket_server.h"

namespace talk_base {

EventDispatcher::EventDispatcher(PhysicalSocketServer *server)
    : server_(server), event_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (event_fd_ >= 0)
    server_->Add(this);
}

EventDispatcher::~EventDispatcher() {
  if (event_fd_ >= 0) {
    server_->Remove(this);
    close(event_fd_);
  }
}

void EventDispatcher::Signal() {
  if (event_fd_ < 0)
    return;
  const uint64_t one = 1;
  // Fails only when the counter is saturated, and then the event is set anyway.
  [[maybe_unused]] ssize_t written = write(event_fd_, &one, sizeof(one));
}

void EventDispatcher::OnPreEvent(uint32_t) {
  if (event_fd_ < 0)
    return;
  uint64_t count;
  // Reading an eventfd returns the counter and resets it; nothing to do when it was not set.
  [[maybe_unused]] ssize_t read_bytes = read(event_fd_, &count, sizeof(count));
}

Signaler::Signaler(PhysicalSocketServer *server, bool *waiting)
    : EventDispatcher(server), waiting_(waiting) {}

void Signaler::Signal() {
  if (!pending_.exchange(true, std::memory_order_acq_rel))
    EventDispatcher::Signal();
}

void Signaler::OnPreEvent(uint32_t flags) {
  // Reset the event before the flag: a wake-up that comes in between is not written, but this
  // serve ends the wait and the caller looks at its queue afterwards.
  EventDispatcher::OnPreEvent(flags);
  pending_.exchange(false, std::memory_order_acq_rel);
}

void Signaler::OnEvent(uint32_t, int) { *waiting_ = false; }

} // namespace talk_base
