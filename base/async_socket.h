// A non-blocking socket that reports readiness through signals instead of blocking. Lives on
// the thread of its socket server; the signals are emitted there.
#ifndef BASE_ASYNC_SOCKET_H_
#define BASE_ASYNC_SOCKET_H_

#include "base/sigslot.h"
#include "base/socket.h"

namespace talk_base {

class AsyncSocket : public Socket {
public:
  // An accepted connection is itself asynchronous.
  AsyncSocket* Accept(SocketAddress* address) override = 0;

  sigslot::signal1<AsyncSocket*> SignalReadEvent;
  sigslot::signal1<AsyncSocket*> SignalWriteEvent;
  sigslot::signal1<AsyncSocket*> SignalConnectEvent;
  // The error is 0 for an orderly close.
  sigslot::signal2<AsyncSocket*, int> SignalCloseEvent;
};

}  // namespace talk_base

#endif  // BASE_ASYNC_SOCKET_H_
