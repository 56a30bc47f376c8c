#include "transport/tcp_connection.h"

#include "base/socket_error.h"
#include "transport/port.h"

namespace cricket {

TCPConnection::TCPConnection(Port *port, const Candidate &remote,
                             talk_base::AsyncPacketSocket *socket)
    : Connection(port, 0, remote), socket_(socket) {
  if (!socket_) {
    socket_.reset(port->socket_factory()->CreateClientTcpSocket(
        talk_base::SocketAddress(port->ip(), 0), remote.address(), port->proxy(),
        port->user_agent(), remote.protocol() == kSslTcpProtocolName));
    if (socket_) {
      SetConnected(false);
      socket_->SignalConnect.connect(this, &TCPConnection::OnConnect);
    }
  }
  if (socket_) {
    socket_->SignalReadPacket.connect(this, &TCPConnection::OnSocketReadPacket);
    socket_->SignalClose.connect(this, &TCPConnection::OnClose);
  }
}

TCPConnection::~TCPConnection() = default;

int TCPConnection::Send(const void *data, size_t size) {
  if (!socket_) {
    error_ = talk_base::kSocketErrorNotConnected;
    return -1;
  }
  if (!writable()) {
    error_ = talk_base::kSocketErrorWouldBlock;
    return -1;
  }
  const int sent = socket_->Send(data, size);
  if (sent < 0)
    error_ = socket_->GetError();
  return sent;
}

void TCPConnection::OnConnect(talk_base::AsyncPacketSocket *) { SetConnected(true); }

void TCPConnection::OnClose(talk_base::AsyncPacketSocket *, int) {
  SetConnected(false);
  SetWriteState(STATE_WRITE_TIMEOUT);
}

void TCPConnection::OnSocketReadPacket(talk_base::AsyncPacketSocket *, const char *data,
                                       size_t size, const talk_base::SocketAddress &) {
  OnReadPacket(data, size);
}

} // namespace cricket
