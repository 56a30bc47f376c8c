// What the physical socket server's wait serves: a socket or a waitable event. Called on the
// server's thread with the server's lock held.
#ifndef BASE_DISPATCHER_H_
#define BASE_DISPATCHER_H_

#include <cstdint>

namespace talk_base {

enum DispatcherEvent : uint32_t {
  DE_READ = 1,
  DE_WRITE = 2,
  DE_CONNECT = 4,
  DE_CLOSE = 8,
  DE_ACCEPT = 16,
};

class Dispatcher {
public:
  virtual ~Dispatcher() = default;
  // The DE_ flags wanted now; a dispatcher that wants none is not waited on.
  virtual uint32_t GetRequestedEvents() = 0;
  virtual void OnPreEvent(uint32_t flags) = 0;
  // May delete this dispatcher or others.
  virtual void OnEvent(uint32_t flags, int error) = 0;
  // A descriptor that becomes readable when the event is set, or -1.
  virtual int GetWSAEvent() = 0;
  // The socket descriptor, or -1.
  virtual int GetSocket() = 0;
  // Emits a pending close once no data is left to read; true when it did (the dispatcher is
  // then not waited on this time, and may be gone).
  virtual bool CheckSignalClose() = 0;
};

}  // namespace talk_base

#endif  // BASE_DISPATCHER_H_
