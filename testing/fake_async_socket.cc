/*
 * Answers each call at once from the object's own fields, so nothing here blocks or fires an
 * event. `Send` draws down a byte budget and `Recv` drains the queued chunks; both report
 * would-block through `error_`, which successful calls leave as it was. After `Connect` or
 * `Listen` the state stays at connecting until the test sets another or the socket is closed.
 */
#include "testing/fake_async_socket.h"

#include <algorithm>
#include <cstring>

#include "base/socket_error.h"

namespace talk_base {

int FakeAsyncSocket::Bind(const SocketAddress &address) {
  local_ = address;
  return 0;
}

int FakeAsyncSocket::Connect(const SocketAddress &address) {
  remote_ = address;
  state_ = CS_CONNECTING;
  return 0;
}

int FakeAsyncSocket::Send(const void *data, size_t length) {
  const size_t taken = std::min(length, send_capacity_);
  // With a capacity of 5, sending 8 bytes returns 5 and the next send fails. An empty send returns
  // 0 even at capacity 0.
  if (taken == 0 && length != 0) {
    error_ = kSocketErrorWouldBlock;
    return -1;
  }
  sent_.append(static_cast<const char *>(data), taken);
  send_capacity_ -= taken;
  return static_cast<int>(taken);
}

int FakeAsyncSocket::SendTo(const void *data, size_t length, const SocketAddress &) {
  return Send(data, length);
}

int FakeAsyncSocket::Recv(void *buffer, size_t length) {
  if (input_.empty()) {
    error_ = kSocketErrorWouldBlock;
    return -1;
  }
  // One read never joins two chunks: 10 queued bytes read with room for 4 come out as 4, 4 and 2.
  // An empty chunk makes one call return 0.
  std::string &chunk = input_.front();
  const size_t count = std::min(length, chunk.size());
  std::memcpy(buffer, chunk.data(), count);
  chunk.erase(0, count);
  if (chunk.empty())
    input_.pop_front();
  return static_cast<int>(count);
}

int FakeAsyncSocket::RecvFrom(void *buffer, size_t length, SocketAddress *address) {
  // The address is filled in even when the read below fails with would-block.
  if (address)
    *address = remote_;
  return Recv(buffer, length);
}

int FakeAsyncSocket::Listen(int backlog) {
  listen_backlog_ = backlog;
  state_ = CS_CONNECTING;
  return 0;
}

AsyncSocket *FakeAsyncSocket::Accept(SocketAddress *) {
  error_ = kSocketErrorWouldBlock;
  return nullptr;
}

int FakeAsyncSocket::Close() {
  // Counts repeated closes too. Queued input and sent bytes are kept, so a test can still inspect
  // them.
  ++closes_;
  state_ = CS_CLOSED;
  return 0;
}

int FakeAsyncSocket::EstimateMTU(uint16_t *) {
  error_ = kSocketErrorNotConnected;
  return -1;
}

int FakeAsyncSocket::GetOption(Option option, int *value) {
  if (option != OPT_NODELAY)
    return -1;
  *value = no_delay_;
  return 0;
}

int FakeAsyncSocket::SetOption(Option option, int value) {
  if (option != OPT_NODELAY)
    return -1;
  no_delay_ = value;
  return 0;
}

} // namespace talk_base
