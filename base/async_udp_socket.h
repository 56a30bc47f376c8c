// A packet socket over a bound datagram socket, which it owns: one datagram per read event,
// delivered from a buffer reused for every packet. Lives on the wrapped socket's thread.
#ifndef BASE_ASYNC_UDP_SOCKET_H_
#define BASE_ASYNC_UDP_SOCKET_H_

#include <cstddef>
#include <memory>

#include "base/async_packet_socket.h"
#include "base/async_socket.h"

namespace talk_base {

class AsyncUDPSocket : public AsyncPacketSocket {
public:
  // A UDP datagram payload never exceeds this.
  static constexpr size_t kReceiveBufferSize = 65536;

  // Takes ownership of `socket`.
  explicit AsyncUDPSocket(AsyncSocket *socket);
  ~AsyncUDPSocket() override;

  SocketAddress GetLocalAddress() const override;
  SocketAddress GetRemoteAddress() const override;
  int Send(const void *data, size_t length) override;
  int SendTo(const void *data, size_t length, const SocketAddress &address) override;
  int Close() override;
  // Bound for the socket's whole life.
  State GetState() const override { return PACKET_BOUND; }
  int GetOption(Socket::Option option, int *value) override;
  int SetOption(Socket::Option option, int value) override;
  int GetError() const override;
  void SetError(int error) override;

private:
  void OnReadEvent(AsyncSocket *socket);

  std::unique_ptr<AsyncSocket> socket_;
  std::unique_ptr<char[]> receive_buffer_;
};

} // namespace talk_base

#endif // BASE_ASYNC_UDP_SOCKET_H_
