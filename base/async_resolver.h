// Resolves a host name on a worker thread and reports on the creating thread. Used by the owner
// on the creating thread; set the address before Start and read the answer after SignalWorkDone.
#ifndef BASE_ASYNC_RESOLVER_H_
#define BASE_ASYNC_RESOLVER_H_

#include <memory>

#include "base/host_entry.h"
#include "base/signal_thread.h"
#include "base/socket_address.h"

namespace talk_base {

class AsyncResolver : public SignalThread {
public:
  AsyncResolver() = default;

  // Once resolved, the ip of the first answer, and no host name any more.
  const SocketAddress &address() const { return address_; }
  void set_address(const SocketAddress &address) { address_ = address; }
  // 0, or the lookup's socket error number.
  int error() const { return error_; }
  // Null when the lookup failed.
  const HostEntry *result() const { return result_.get(); }

protected:
  ~AsyncResolver() override = default;

  void DoWork() override;
  void OnWorkDone() override;

private:
  SocketAddress address_;
  std::unique_ptr<HostEntry> result_;
  int error_ = 0;
};

} // namespace talk_base

#endif // BASE_ASYNC_RESOLVER_H_
