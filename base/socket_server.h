// What a message queue waits on: one wait serves the thread's sockets, other waitable events and
// the wake-up that a post causes. `WakeUp` may be called from any thread, the rest only on the
// queue's thread.
#ifndef BASE_SOCKET_SERVER_H_
#define BASE_SOCKET_SERVER_H_

#include "base/socket_factory.h"

namespace talk_base {

class MessageQueue;

class SocketServer : public SocketFactory {
public:
  // Told the queue at its construction and null at its destruction.
  virtual void SetMessageQueue(MessageQueue* queue) = 0;
  // Waits at most `ms` milliseconds (-1: without limit) or until woken; with `process_io`
  // false only the wake-up is served. False only when the wait itself failed.
  virtual bool Wait(int ms, bool process_io) = 0;
  virtual void WakeUp() = 0;
};

}  // namespace talk_base

#endif  // BASE_SOCKET_SERVER_H_
