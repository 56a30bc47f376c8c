// The socket server of every message queue: one poll serves the thread's sockets, its other
// waitable events and the wake-up that a post causes. It creates the thread's sockets, which it
// must outlive. `WakeUp`, `Add` and `Remove` may be called from any thread; everything else
// runs on the owning thread.
#ifndef BASE_PHYSICAL_SOCKET_SERVER_H_
#define BASE_PHYSICAL_SOCKET_SERVER_H_

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/dispatcher.h"
#include "base/socket_server.h"

namespace talk_base {

class Signaler;

class PhysicalSocketServer : public SocketServer {
public:
  PhysicalSocketServer();
  ~PhysicalSocketServer() override;
  PhysicalSocketServer(const PhysicalSocketServer &) = delete;
  PhysicalSocketServer &operator=(const PhysicalSocketServer &) = delete;

  Socket *CreateSocket(int type) override;
  AsyncSocket *CreateAsyncSocket(int type) override;
  // A registered non-blocking socket over an accepted descriptor, or null when the descriptor
  // cannot be made non-blocking (it is closed then).
  AsyncSocket *WrapSocket(int fd);

  // Registering twice, or removing what is not registered, does nothing.
  void Add(Dispatcher *dispatcher);
  void Remove(Dispatcher *dispatcher);

  void SetMessageQueue(MessageQueue *) override {}
  bool Wait(int ms, bool process_io) override;
  void WakeUp() override;

private:
  struct Entry {
    Dispatcher *dispatcher;
    // Grows with every Add, so the list stays sorted by it and a poll result is never served
    // to a dispatcher registered after the poll (possibly at a freed one's address).
    uint64_t serial;
  };
  class PollSet;
  class WalkPosition;

  // Fills the poll set; with `process_io` false only the wake-up is in it.
  void CollectPollSet(bool process_io, PollSet *poll_set);
  // Serves the events of one poll.
  void DispatchPollResults(const PollSet &poll_set);

  std::recursive_mutex lock_;
  std::vector<Entry> dispatchers_;
  uint64_t next_serial_;
  // Positions of the walks over `dispatchers_` in progress (walks nest when a handler waits).
  std::vector<size_t *> walk_positions_;
  bool waiting_;
  std::unique_ptr<Signaler> signaler_;
};

} // namespace talk_base

#endif // BASE_PHYSICAL_SOCKET_SERVER_H_
