#include "base/async_udp_socket.h"

namespace talk_base {

AsyncUDPSocket::AsyncUDPSocket(AsyncSocket *socket)
    : socket_(socket), receive_buffer_(new char[kReceiveBufferSize]) {
  socket_->SignalReadEvent.connect(this, &AsyncUDPSocket::OnReadEvent);
}

AsyncUDPSocket::~AsyncUDPSocket() = default;

SocketAddress AsyncUDPSocket::GetLocalAddress() const { return socket_->GetLocalAddress(); }

SocketAddress AsyncUDPSocket::GetRemoteAddress() const { return socket_->GetRemoteAddress(); }

int AsyncUDPSocket::Send(const void *data, size_t length) { return socket_->Send(data, length); }

int AsyncUDPSocket::SendTo(const void *data, size_t length, const SocketAddress &address) {
  return socket_->SendTo(data, length, address);
}

int AsyncUDPSocket::Close() { return socket_->Close(); }

int AsyncUDPSocket::GetOption(Socket::Option option, int *value) {
  return socket_->GetOption(option, value);
}

int AsyncUDPSocket::SetOption(Socket::Option option, int value) {
  return socket_->SetOption(option, value);
}

int AsyncUDPSocket::GetError() const { return socket_->GetError(); }

void AsyncUDPSocket::SetError(int error) { socket_->SetError(error); }

void AsyncUDPSocket::OnReadEvent(AsyncSocket *) {
  SocketAddress remote;
  const int count = socket_->RecvFrom(receive_buffer_.get(), kReceiveBufferSize, &remote);
  // Errors (an ICMP unreachable, a truncated read) leave the socket usable; the packet is lost.
  if (count < 0)
    return;
  SignalReadPacket(this, receive_buffer_.get(), static_cast<size_t>(count), remote);
}

} // namespace talk_base
