// A plain IPv4 socket over a POSIX descriptor. Created by PhysicalSocketServer; as created by
// `CreateSocket` it blocks and reports no events. Results follow base/socket.h: errno is turned
// into the socket error numbers as each system call returns. Lives on its server's thread.
#ifndef BASE_PHYSICAL_SOCKET_H_
#define BASE_PHYSICAL_SOCKET_H_

#include <cstdint>

#include "base/async_socket.h"
#include "base/sigslot.h"

namespace talk_base {

class AsyncResolver;
class PhysicalSocketServer;
class SignalThread;

class PhysicalSocket : public AsyncSocket, public sigslot::has_slots {
public:
  // With a descriptor (an accepted connection) the socket starts connected, reading and writing.
  explicit PhysicalSocket(PhysicalSocketServer *server, int fd = -1);
  ~PhysicalSocket() override;
  PhysicalSocket(const PhysicalSocket &) = delete;
  PhysicalSocket &operator=(const PhysicalSocket &) = delete;

  // Replaces any descriptor held by a new socket of `type` (SocketFactory::kStream or
  // kDatagram).
  virtual bool Create(int type);

  SocketAddress GetLocalAddress() const override;
  SocketAddress GetRemoteAddress() const override;
  int Bind(const SocketAddress &address) override;
  // A host name without an address is first resolved on a worker ("st.worker"): the answer
  // arrives through the calling thread's queue (it needs a current Thread), and a failed lookup
  // is a close event carrying the lookup's error.
  int Connect(const SocketAddress &address) override;
  int Send(const void *data, size_t length) override;
  int SendTo(const void *data, size_t length, const SocketAddress &address) override;
  int Recv(void *buffer, size_t length) override;
  int RecvFrom(void *buffer, size_t length, SocketAddress *address) override;
  int Listen(int backlog) override;
  AsyncSocket *Accept(SocketAddress *address) override;
  int Close() override;
  int GetError() const override { return error_; }
  void SetError(int error) override { error_ = error; }
  ConnState GetState() const override { return state_; }
  int EstimateMTU(uint16_t *mtu) override;
  int GetOption(Option option, int *value) override;
  int SetOption(Option option, int value) override;

protected:
  // Keeps the outcome of the system call just made: 0 on success, else errno's socket error.
  void UpdateLastError(int result);
  int DoConnect(const SocketAddress &address);
  void OnResolveResult(SignalThread *thread);

  PhysicalSocketServer *server_;
  int fd_;
  uint8_t enabled_events_;
  bool datagram_;
  int error_;
  ConnState state_;
  // The lookup of a Connect in progress. It deletes itself once let go (Destroy).
  AsyncResolver *resolver_;
};

} // namespace talk_base

#endif // BASE_PHYSICAL_SOCKET_H_
