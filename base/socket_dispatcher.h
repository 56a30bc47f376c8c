// A non-blocking physical socket registered with its server, which reports readiness through the
// AsyncSocket signals. Each event is reported once; an operation that meets a blocking error
// enables it again. Lives on its server's thread.
#ifndef BASE_SOCKET_DISPATCHER_H_
#define BASE_SOCKET_DISPATCHER_H_

#include "base/dispatcher.h"
#include "base/lifetime_token.h"
#include "base/physical_socket.h"

namespace talk_base {

class SocketDispatcher : public Dispatcher, public PhysicalSocket {
public:
  explicit SocketDispatcher(PhysicalSocketServer *server);
  // Takes over an accepted connection's descriptor.
  SocketDispatcher(PhysicalSocketServer *server, int fd);
  ~SocketDispatcher() override;

  bool Create(int type) override;
  int Close() override;

  uint32_t GetRequestedEvents() override;
  void OnPreEvent(uint32_t flags) override;
  void OnEvent(uint32_t flags, int error) override;
  int GetWSAEvent() override { return -1; }
  int GetSocket() override { return fd_; }
  bool CheckSignalClose() override;

private:
  // Non-blocking mode, registration and a fresh id; false when the descriptor refuses.
  bool Initialize();

  int id_;
  bool close_pending_;
  int close_error_;
  LifetimeToken lifetime_;
};

} // namespace talk_base

#endif // BASE_SOCKET_DISPATCHER_H_
