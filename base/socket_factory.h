// Creates the sockets of one socket server, that is of one thread.
#ifndef BASE_SOCKET_FACTORY_H_
#define BASE_SOCKET_FACTORY_H_

#include "base/async_socket.h"
#include "base/socket.h"

namespace talk_base {

class SocketFactory {
public:
  enum SocketType {
    kStream = 1,
    kDatagram = 2,
  };

  virtual ~SocketFactory() = default;
  // A blocking socket that reports no events; null when the system refuses one.
  virtual Socket* CreateSocket(int type) = 0;
  // A non-blocking socket served by the socket server's wait; null when refused.
  virtual AsyncSocket* CreateAsyncSocket(int type) = 0;
};

}  // namespace talk_base

#endif  // BASE_SOCKET_FACTORY_H_
