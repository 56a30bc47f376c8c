#include "base/async_tcp_socket.h"

#include <cstring>

#include "base/socket_error.h"

namespace talk_base {
namespace {

constexpr int kListenBacklog = 5;

} // namespace

AsyncTCPSocket::AsyncTCPSocket(AsyncSocket *socket, bool listening)
    : socket_(socket), listening_(listening), in_buffer_(new char[kBufferSize]), in_length_(0),
      out_buffer_(new char[kBufferSize]), out_length_(0), dropped_packets_(0) {
  socket_->SignalConnectEvent.connect(this, &AsyncTCPSocket::OnConnectEvent);
  socket_->SignalReadEvent.connect(this, &AsyncTCPSocket::OnReadEvent);
  socket_->SignalWriteEvent.connect(this, &AsyncTCPSocket::OnWriteEvent);
  socket_->SignalCloseEvent.connect(this, &AsyncTCPSocket::OnCloseEvent);
  if (listening_)
    socket_->Listen(kListenBacklog);
}

AsyncTCPSocket::~AsyncTCPSocket() = default;

SocketAddress AsyncTCPSocket::GetLocalAddress() const { return socket_->GetLocalAddress(); }

SocketAddress AsyncTCPSocket::GetRemoteAddress() const { return socket_->GetRemoteAddress(); }

int AsyncTCPSocket::Send(const void *data, size_t length) {
  if (length > kMaxPacketSize) {
    socket_->SetError(kSocketErrorMessageSize);
    return -1;
  }
  std::lock_guard<std::mutex> hold(output_lock_);
  if (out_length_ != 0)
    return RefuseLocked(kSocketErrorWouldBlock);
  out_buffer_[0] = static_cast<char>(length >> 8);
  out_buffer_[1] = static_cast<char>(length & 0xFF);
  if (length != 0)
    std::memcpy(out_buffer_.get() + kHeaderSize, data, length);
  out_length_ = length + kHeaderSize;
  const int result = FlushLocked(true);
  if (result < 0)
    return RefuseLocked(socket_->GetError());
  // A first write that took nothing is no success either, whatever the socket reported.
  if (result == 0)
    return RefuseLocked(kSocketErrorWouldBlock);
  // The rest of a partly written frame follows on write events.
  return static_cast<int>(length);
}

int AsyncTCPSocket::RefuseLocked(int error) {
  socket_->SetError(error);
  ++dropped_packets_;
  return -1;
}

int AsyncTCPSocket::FlushLocked(bool drop) {
  size_t written = 0;
  while (written < out_length_) {
    const int result = socket_->Send(out_buffer_.get() + written, out_length_ - written);
    if (result <= 0) {
      if (written != 0)
        break;
      if (drop)
        out_length_ = 0;
      return result;
    }
    if (static_cast<size_t>(result) > out_length_ - written) {
      // The socket claims more than it was given: the stream position is lost.
      out_length_ = 0;
      return -1;
    }
    // Keep going after a partial write: the next attempt meets would-block, which is what
    // asks the socket server for a write event.
    written += static_cast<size_t>(result);
  }
  out_length_ -= written;
  std::memmove(out_buffer_.get(), out_buffer_.get() + written, out_length_);
  return static_cast<int>(written);
}

int AsyncTCPSocket::SendTo(const void *data, size_t length, const SocketAddress &address) {
  if (address != GetRemoteAddress()) {
    socket_->SetError(kSocketErrorNotConnected);
    return -1;
  }
  return Send(data, length);
}

int AsyncTCPSocket::Close() { return socket_->Close(); }

AsyncPacketSocket::State AsyncTCPSocket::GetState() const {
  switch (socket_->GetState()) {
  case Socket::CS_CONNECTING:
    return listening_ ? PACKET_BOUND : PACKET_CONNECTING;
  case Socket::CS_CONNECTED:
    return PACKET_CONNECTED;
  default:
    return PACKET_CLOSED;
  }
}

int AsyncTCPSocket::GetOption(Socket::Option option, int *value) {
  return socket_->GetOption(option, value);
}

int AsyncTCPSocket::SetOption(Socket::Option option, int value) {
  return socket_->SetOption(option, value);
}

int AsyncTCPSocket::GetError() const { return socket_->GetError(); }

void AsyncTCPSocket::SetError(int error) { socket_->SetError(error); }

void AsyncTCPSocket::ProcessInput(char *data, size_t *length) {
  const SocketAddress remote = GetRemoteAddress();
  // A packet slot may delete this socket, and with it the buffer being read.
  const auto alive = lifetime_.Watch();
  size_t consumed = 0;
  while (*length - consumed >= kHeaderSize) {
    const unsigned char *header = reinterpret_cast<const unsigned char *>(data + consumed);
    const size_t packet_length = (static_cast<size_t>(header[0]) << 8) | header[1];
    if (*length - consumed < kHeaderSize + packet_length)
      break;
    SignalReadPacket(this, data + consumed + kHeaderSize, packet_length, remote);
    if (!*alive)
      return;
    consumed += kHeaderSize + packet_length;
  }
  *length -= consumed;
  std::memmove(data, data + consumed, *length);
}

void AsyncTCPSocket::AcceptConnection() {
  SocketAddress address;
  AsyncSocket *accepted = socket_->Accept(&address);
  if (!accepted)
    return;
  auto *connection = new AsyncTCPSocket(accepted, false);
  if (SignalNewConnection.is_empty()) {
    // Nobody would own it.
    delete connection;
    return;
  }
  const auto connection_alive = connection->lifetime_.Watch();
  SignalNewConnection(this, connection);
  // Data that arrived with the connection is read now, not at the next network event.
  if (*connection_alive)
    accepted->SignalReadEvent(accepted);
}

void AsyncTCPSocket::OnConnectEvent(AsyncSocket *) { SignalConnect(this); }

void AsyncTCPSocket::OnReadEvent(AsyncSocket *) {
  if (listening_) {
    AcceptConnection();
    return;
  }
  const int count = socket_->Recv(in_buffer_.get() + in_length_, kBufferSize - in_length_);
  if (count < 0)
    return;
  in_length_ += static_cast<size_t>(count);
  const auto alive = lifetime_.Watch();
  ProcessInput(in_buffer_.get(), &in_length_);
  if (*alive && in_length_ >= kBufferSize)
    in_length_ = 0;
}

void AsyncTCPSocket::OnWriteEvent(AsyncSocket *) {
  std::lock_guard<std::mutex> hold(output_lock_);
  if (out_length_ != 0)
    FlushLocked(false);
}

void AsyncTCPSocket::OnCloseEvent(AsyncSocket *, int error) { SignalClose(this, error); }

} // namespace talk_base
