// A TCP server on 127.0.0.1 inside the test's own socket server: each connection's incoming
// bytes go to a handler whose answer is sent back (an echo by default), optionally followed by
// a close: the malformed peers the tests need. Test thread only.
#ifndef TESTING_TCP_TEST_SERVER_H_
#define TESTING_TCP_TEST_SERVER_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/async_socket.h"
#include "base/sigslot.h"
#include "base/socket_factory.h"

namespace talk_base {

class TcpTestServer : public sigslot::has_slots {
public:
  // Everything received so far on one connection → the bytes to send now (may be empty).
  typedef std::function<std::string(const std::string &received)> Handler;

  explicit TcpTestServer(SocketFactory *factory);

  void set_handler(const Handler &handler) { handler_ = handler; }
  // Close each connection after it has sent a non-empty answer.
  void set_close_after_answer(bool close) { close_after_answer_ = close; }
  SocketAddress address() const { return listener_->GetLocalAddress(); }
  int accepted() const { return static_cast<int>(connections_.size()); }
  const std::string &received(size_t connection) const { return connections_[connection]->in; }

private:
  struct Connection {
    std::unique_ptr<AsyncSocket> socket;
    std::string in;
  };
  void OnAccept(AsyncSocket *listener);
  void OnRead(AsyncSocket *socket);

  std::unique_ptr<AsyncSocket> listener_;
  std::vector<std::unique_ptr<Connection>> connections_;
  Handler handler_;
  bool close_after_answer_ = false;
};

} // namespace talk_base

#endif // TESTING_TCP_TEST_SERVER_H_
