// An asynchronous socket stacked on another: forwards every operation to the socket beneath,
// which it owns, and re-emits that socket's events as its own, so that adapters stack to any
// depth and deleting the outermost deletes the stack. Subclasses override the event handlers to
// run protocol handshakes. Lives on the thread of the physical socket at the bottom.
#ifndef BASE_ASYNC_SOCKET_ADAPTER_H_
#define BASE_ASYNC_SOCKET_ADAPTER_H_

#include <memory>

#include "base/async_socket.h"
#include "base/sigslot.h"

namespace talk_base {

class AsyncSocketAdapter : public AsyncSocket, public sigslot::has_slots {
public:
  // Takes ownership of `socket`, which may be null until `Attach`.
  explicit AsyncSocketAdapter(AsyncSocket *socket);
  ~AsyncSocketAdapter() override;
  AsyncSocketAdapter(const AsyncSocketAdapter &) = delete;
  AsyncSocketAdapter &operator=(const AsyncSocketAdapter &) = delete;

  // For an adapter built without a socket; takes ownership.
  void Attach(AsyncSocket *socket);

  SocketAddress GetLocalAddress() const override;
  SocketAddress GetRemoteAddress() const override;
  int Bind(const SocketAddress &address) override;
  int Connect(const SocketAddress &address) override;
  int Send(const void *data, size_t length) override;
  int SendTo(const void *data, size_t length, const SocketAddress &address) override;
  int Recv(void *buffer, size_t length) override;
  int RecvFrom(void *buffer, size_t length, SocketAddress *address) override;
  int Listen(int backlog) override;
  // The accepted connection as the wrapped socket made it, with no adapter around it.
  AsyncSocket *Accept(SocketAddress *address) override;
  int Close() override;
  int GetError() const override;
  void SetError(int error) override;
  ConnState GetState() const override;
  int EstimateMTU(uint16_t *mtu) override;
  int GetOption(Option option, int *value) override;
  int SetOption(Option option, int value) override;

protected:
  virtual void OnConnectEvent(AsyncSocket *socket);
  virtual void OnReadEvent(AsyncSocket *socket);
  virtual void OnWriteEvent(AsyncSocket *socket);
  virtual void OnCloseEvent(AsyncSocket *socket, int error);

  std::unique_ptr<AsyncSocket> socket_;
};

} // namespace talk_base

#endif // BASE_ASYNC_SOCKET_ADAPTER_H_
