#include "base/physical_socket_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/event_dispatcher.h"
#include "base/physical_socket.h"
#include "base/socket_dispatcher.h"
#include "base/socket_error.h"
#include "base/time_utils.h"

namespace talk_base {
namespace {

struct SocketEvents {
  uint32_t flags = 0;
  int error = 0;
};

// Reads and clears the socket's pending error.
int TakeSocketError(int fd) {
  int error = 0;
  socklen_t length = sizeof(error);
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
    error = errno;
  return SocketErrorFromErrno(error);
}

bool IsDatagramSocket(int fd) {
  int type = 0;
  socklen_t length = sizeof(type);
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_DGRAM;
}

short PollEventsFor(uint32_t requested) {
  short events = 0;
  if (requested & (DE_READ | DE_ACCEPT))
    events |= POLLIN;
  if (requested & (DE_WRITE | DE_CONNECT))
    events |= POLLOUT;
  // The peer's close is always watched.
  return events | POLLRDHUP;
}

// What poll reported on a socket, as dispatcher flags and a socket error number.
SocketEvents TranslatePollResult(int fd, short revents, uint32_t requested) {
  SocketEvents events;
  if (requested & DE_CONNECT) {
    if (revents & (POLLOUT | POLLERR | POLLHUP)) {
      const int error = TakeSocketError(fd);
      if (error == 0) {
        events.flags = DE_CONNECT;
        if ((revents & POLLOUT) && (requested & DE_WRITE))
          events.flags |= DE_WRITE;
      } else {
        events.flags = DE_CLOSE;
        events.error = error;
      }
    }
    return events;
  }
  const bool readable = revents & (POLLIN | POLLHUP | POLLERR);
  if (readable && (requested & DE_READ))
    events.flags |= DE_READ;
  if ((revents & POLLIN) && (requested & DE_ACCEPT))
    events.flags |= DE_ACCEPT;
  if ((revents & POLLOUT) && (requested & DE_WRITE))
    events.flags |= DE_WRITE;
  if (IsDatagramSocket(fd)) {
    // A datagram error (an ICMP unreachable) is no close: the next receive reports it, and
    // when nobody reads now it is cleared so that it cannot keep the wait spinning.
    if ((revents & POLLERR) && !(events.flags & DE_READ))
      TakeSocketError(fd);
    return events;
  }
  if (revents & POLLERR) {
    events.flags |= DE_CLOSE;
    events.error = TakeSocketError(fd);
  } else if (revents & (POLLRDHUP | POLLHUP)) {
    events.flags |= DE_CLOSE;
  }
  return events;
}

} // namespace

class PhysicalSocketServer::PollSet {
public:
  void Append(int fd, short events, uint64_t serial, uint32_t requested) {
    fds.push_back(pollfd{fd, events, 0});
    serials.push_back(serial);
    requested_flags.push_back(requested);
  }
  // The slot of the dispatcher with `serial`, or -1 when it was not polled.
  int SlotOf(uint64_t serial) const {
    const auto it = std::lower_bound(serials.begin(), serials.end(), serial);
    return it != serials.end() && *it == serial ? static_cast<int>(it - serials.begin()) : -1;
  }

  std::vector<pollfd> fds;
  std::vector<uint64_t> serials;
  std::vector<uint32_t> requested_flags;
};

class PhysicalSocketServer::WalkPosition {
public:
  WalkPosition(PhysicalSocketServer *server, size_t *position) : server_(server) {
    server_->walk_positions_.push_back(position);
  }
  ~WalkPosition() { server_->walk_positions_.pop_back(); }
  WalkPosition(const WalkPosition &) = delete;
  WalkPosition &operator=(const WalkPosition &) = delete;

private:
  PhysicalSocketServer *server_;
};

PhysicalSocketServer::PhysicalSocketServer()
    : next_serial_(0), waiting_(false), signaler_(std::make_unique<Signaler>(this, &waiting_)) {}

PhysicalSocketServer::~PhysicalSocketServer() = default;

Socket *PhysicalSocketServer::CreateSocket(int type) {
  auto socket = std::make_unique<PhysicalSocket>(this);
  return socket->Create(type) ? socket.release() : nullptr;
}

AsyncSocket *PhysicalSocketServer::CreateAsyncSocket(int type) {
  auto socket = std::make_unique<SocketDispatcher>(this);
  return socket->Create(type) ? socket.release() : nullptr;
}

AsyncSocket *PhysicalSocketServer::WrapSocket(int fd) {
  auto socket = std::make_unique<SocketDispatcher>(this, fd);
  return socket->GetSocket() >= 0 ? socket.release() : nullptr;
}

void PhysicalSocketServer::Add(Dispatcher *dispatcher) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (const Entry &entry : dispatchers_) {
    if (entry.dispatcher == dispatcher)
      return;
  }
  dispatchers_.push_back(Entry{dispatcher, ++next_serial_});
}

void PhysicalSocketServer::Remove(Dispatcher *dispatcher) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (size_t index = 0; index < dispatchers_.size(); ++index) {
    if (dispatchers_[index].dispatcher != dispatcher)
      continue;
    dispatchers_.erase(dispatchers_.begin() + index);
    // Entries behind the removed one moved down by one: so do the walks that are past it.
    for (size_t *position : walk_positions_) {
      if (index < *position)
        --*position;
    }
    return;
  }
}

void PhysicalSocketServer::WakeUp() { signaler_->Signal(); }

void PhysicalSocketServer::CollectPollSet(bool process_io, PollSet *poll_set) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  size_t next = 0;
  WalkPosition walk(this, &next);
  // The length is read again at each step: a close handler may register new sockets.
  while (next < dispatchers_.size()) {
    const Entry entry = dispatchers_[next++];
    Dispatcher *dispatcher = entry.dispatcher;
    if (!process_io && dispatcher != signaler_.get())
      continue;
    if (dispatcher->CheckSignalClose())
      continue;
    if (dispatcher->GetSocket() >= 0) {
      const uint32_t requested = dispatcher->GetRequestedEvents();
      // A socket that wants nothing is left out: a ready socket nobody serves must not keep
      // the wait returning.
      if (requested != 0)
        poll_set->Append(dispatcher->GetSocket(), PollEventsFor(requested), entry.serial,
                         requested);
    } else if (dispatcher->GetWSAEvent() >= 0) {
      poll_set->Append(dispatcher->GetWSAEvent(), POLLIN, entry.serial, 0);
    }
  }
}

void PhysicalSocketServer::DispatchPollResults(const PollSet &poll_set) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  size_t next = 0;
  size_t end = dispatchers_.size();
  WalkPosition walk_next(this, &next);
  WalkPosition walk_end(this, &end);
  while (next < end) {
    const Entry entry = dispatchers_[next++];
    const int slot = poll_set.SlotOf(entry.serial);
    if (slot < 0)
      continue;
    const pollfd &polled = poll_set.fds[slot];
    if (polled.revents == 0 || (polled.revents & POLLNVAL))
      continue;
    Dispatcher *dispatcher = entry.dispatcher;
    if (dispatcher->GetSocket() < 0) {
      dispatcher->OnPreEvent(0);
      dispatcher->OnEvent(0, 0);
      continue;
    }
    const SocketEvents events =
        TranslatePollResult(polled.fd, polled.revents, poll_set.requested_flags[slot]);
    if (events.flags == 0)
      continue;
    dispatcher->OnPreEvent(events.flags);
    dispatcher->OnEvent(events.flags, events.error);
  }
}

bool PhysicalSocketServer::Wait(int ms, bool process_io) {
  const uint32_t start = Time();
  int elapsed = 0;
  waiting_ = true;
  while (waiting_) {
    PollSet poll_set;
    CollectPollSet(process_io, &poll_set);
    const int timeout = ms == -1 ? -1 : std::max(0, ms - elapsed);
    const int ready = poll(poll_set.fds.data(), static_cast<nfds_t>(poll_set.fds.size()), timeout);
    if (ready < 0 && errno != EINTR)
      return false;
    if (ready == 0)
      return true;
    if (ready > 0)
      DispatchPollResults(poll_set);
    if (waiting_) {
      elapsed = TimeDiff(Time(), start);
      if (ms != -1 && elapsed >= ms)
        break;
    }
  }
  return true;
}

} // namespace talk_base
