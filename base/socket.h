// The socket operations every socket of the runtime offers, physical or adapter. Results are
// byte counts or 0, and -1 with the reason (a Windows socket error number, base/socket_error.h)
// kept as the socket's error. A socket lives on the thread of its socket server.
#ifndef BASE_SOCKET_H_
#define BASE_SOCKET_H_

#include <cstddef>
#include <cstdint>

#include "base/socket_address.h"

namespace talk_base {

class Socket {
public:
  enum ConnState {
    CS_CLOSED = 0,
    CS_CONNECTING = 1,
    CS_CONNECTED = 2,
  };

  enum Option {
    OPT_DONTFRAGMENT = 0,
    OPT_RCVBUF = 1,
    OPT_SNDBUF = 2,
    OPT_NODELAY = 3,
  };

  virtual ~Socket() = default;

  virtual SocketAddress GetLocalAddress() const = 0;
  virtual SocketAddress GetRemoteAddress() const = 0;
  virtual int Bind(const SocketAddress& address) = 0;
  virtual int Connect(const SocketAddress& address) = 0;
  virtual int Send(const void* data, size_t length) = 0;
  virtual int SendTo(const void* data, size_t length, const SocketAddress& address) = 0;
  virtual int Recv(void* buffer, size_t length) = 0;
  virtual int RecvFrom(void* buffer, size_t length, SocketAddress* address) = 0;
  virtual int Listen(int backlog) = 0;
  // The accepted connection, owned by the caller, or null.
  virtual Socket* Accept(SocketAddress* address) = 0;
  virtual int Close() = 0;
  virtual int GetError() const = 0;
  virtual void SetError(int error) = 0;
  virtual ConnState GetState() const = 0;
  virtual int EstimateMTU(uint16_t* mtu) = 0;
  virtual int GetOption(Option option, int* value) = 0;
  virtual int SetOption(Option option, int value) = 0;
};

}  // namespace talk_base

#endif  // BASE_SOCKET_H_
