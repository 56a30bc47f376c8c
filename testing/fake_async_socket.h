// An asynchronous socket with no system socket behind it: the test queues the chunks that
// `Recv` hands out, limits what `Send` takes, and fires the events by hand. Lets adapter and
// packet-socket tests reach partial writes and would-block results deterministically. Test
// thread only.
#ifndef TESTING_FAKE_ASYNC_SOCKET_H_
#define TESTING_FAKE_ASYNC_SOCKET_H_

#include <cstddef>
#include <deque>
#include <limits>
#include <string>

#include "base/async_socket.h"

namespace talk_base {

class FakeAsyncSocket : public AsyncSocket {
public:
  FakeAsyncSocket() = default;

  // Each chunk is returned by one `Recv` at most (split when the caller's room is smaller).
  void QueueInput(const std::string &chunk) { input_.push_back(chunk); }
  bool input_empty() const { return input_.empty(); }
  // What `Send` took so far.
  const std::string &sent() const { return sent_; }
  // `Send` takes at most this many bytes more; at 0 it fails with would-block.
  void set_send_capacity(size_t capacity) { send_capacity_ = capacity; }
  void set_state(ConnState state) { state_ = state; }
  void set_remote_address(const SocketAddress &address) { remote_ = address; }
  int listen_backlog() const { return listen_backlog_; }
  int closes() const { return closes_; }

  void FireRead() { SignalReadEvent(this); }
  void FireWrite() { SignalWriteEvent(this); }
  void FireConnect() { SignalConnectEvent(this); }
  void FireClose(int error) { SignalCloseEvent(this, error); }

  SocketAddress GetLocalAddress() const override { return local_; }
  SocketAddress GetRemoteAddress() const override { return remote_; }
  int Bind(const SocketAddress &address) override;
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

private:
  std::deque<std::string> input_;
  std::string sent_;
  size_t send_capacity_ = std::numeric_limits<size_t>::max();
  SocketAddress local_;
  SocketAddress remote_;
  ConnState state_ = CS_CLOSED;
  int error_ = 0;
  int listen_backlog_ = 0;
  int closes_ = 0;
  int no_delay_ = 0;
};

} // namespace talk_base

#endif // TESTING_FAKE_ASYNC_SOCKET_H_
