#include "transport/tcp_port.h"

#include <algorithm>

#include "base/time_utils.h"
#include "transport/tcp_connection.h"

namespace cricket {

TCPPort *TCPPort::Create(talk_base::Thread *thread, talk_base::PacketSocketFactory *factory,
                         talk_base::Network *network, uint32_t ip, int min_port, int max_port,
                         bool allow_listen) {
  auto *port = new TCPPort(thread, factory, network, ip, min_port, max_port, allow_listen);
  if (!port->Init()) {
    delete port;
    return nullptr;
  }
  return port;
}

TCPPort::TCPPort(talk_base::Thread *thread, talk_base::PacketSocketFactory *factory,
                 talk_base::Network *network, uint32_t ip, int min_port, int max_port,
                 bool allow_listen)
    : Port(thread, factory, kLocalCandidateType, network, ip, min_port, max_port),
      allow_listen_(allow_listen) {}

TCPPort::~TCPPort() {
  accepted_.clear();
  listen_socket_.reset();
}

bool TCPPort::Init() {
  if (!allow_listen_)
    return true;
  listen_socket_.reset(socket_factory()->CreateServerTcpSocket(talk_base::SocketAddress(ip(), 0),
                                                               min_port(), max_port(), false));
  if (!listen_socket_)
    return false;
  listen_socket_->SignalNewConnection.connect(this, &TCPPort::OnNewConnection);
  listen_socket_->SignalAddressReady.connect(this, &TCPPort::OnAddressReady);
  return true;
}

void TCPPort::PrepareAddress() {
  if (!listen_socket_) {
    AddAddress(talk_base::SocketAddress(ip(), 0), kTcpProtocolName, true);
    return;
  }
  const auto state = listen_socket_->GetState();
  if (state == talk_base::AsyncPacketSocket::PACKET_BOUND ||
      state == talk_base::AsyncPacketSocket::PACKET_CLOSED)
    AddAddress(listen_socket_->GetLocalAddress(), kTcpProtocolName, true);
}

void TCPPort::OnAddressReady(talk_base::AsyncPacketSocket *,
                             const talk_base::SocketAddress &address) {
  AddAddress(address, kTcpProtocolName, true);
}

void TCPPort::OnNewConnection(talk_base::AsyncPacketSocket *,
                              talk_base::AsyncPacketSocket *socket) {
  socket->SignalReadPacket.connect(this, &TCPPort::OnAcceptedReadPacket);
  accepted_.push_back({socket->GetRemoteAddress(),
                       std::unique_ptr<talk_base::AsyncPacketSocket>(socket), talk_base::Time()});
  thread()->PostDelayed(kAcceptedSocketTimeoutMs, this, kExpireAcceptedMessageId);
}

void TCPPort::OnMessage(talk_base::Message *message) {
  if (message->message_id != kExpireAcceptedMessageId) {
    Port::OnMessage(message);
    return;
  }
  const uint32_t now = talk_base::Time();
  accepted_.remove_if([now](const Accepted &accepted) {
    return talk_base::TimeDiff(now, accepted.accepted_at) >= kAcceptedSocketTimeoutMs;
  });
}

void TCPPort::OnAcceptedReadPacket(talk_base::AsyncPacketSocket *, const char *data, size_t size,
                                   const talk_base::SocketAddress &remote) {
  Port::OnReadPacket(data, size, remote);
}

std::list<TCPPort::Accepted>::iterator
TCPPort::FindAccepted(const talk_base::SocketAddress &remote) {
  return std::find_if(accepted_.begin(), accepted_.end(),
                      [&](const Accepted &accepted) { return accepted.remote == remote; });
}

Connection *TCPPort::CreateConnection(const Candidate &remote, CandidateSource origin) {
  const bool tcp = remote.protocol() == kTcpProtocolName;
  const bool ssltcp = remote.protocol() == kSslTcpProtocolName;
  if ((!tcp && !ssltcp) || IsRelayOnlyCandidateType(remote.type()) || origin == ORIGIN_OTHER_PORT ||
      (ssltcp && origin == ORIGIN_THIS_PORT))
    return nullptr;
  talk_base::AsyncPacketSocket *socket = nullptr;
  auto accepted = FindAccepted(remote.address());
  if (accepted != accepted_.end()) {
    socket = accepted->socket.release();
    socket->SignalReadPacket.disconnect(this);
    accepted_.erase(accepted);
  }
  Connection *connection = new TCPConnection(this, remote, socket);
  AddConnection(connection);
  return connection;
}

int TCPPort::SendTo(const void *data, size_t size, const talk_base::SocketAddress &address, bool) {
  talk_base::AsyncPacketSocket *socket = nullptr;
  if (Connection *connection = GetConnection(address)) {
    socket = static_cast<TCPConnection *>(connection)->socket();
    if (!socket)
      return -1;
  } else {
    auto accepted = FindAccepted(address);
    if (accepted == accepted_.end())
      return -1;
    socket = accepted->socket.get();
  }
  const int sent = socket->Send(data, size);
  if (sent < 0)
    error_ = socket->GetError();
  return sent;
}

int TCPPort::SetOption(talk_base::Socket::Option option, int value) {
  return listen_socket_ ? listen_socket_->SetOption(option, value) : -1;
}

int TCPPort::GetOption(talk_base::Socket::Option option, int *value) {
  return listen_socket_ ? listen_socket_->GetOption(option, value) : -1;
}

} // namespace cricket
