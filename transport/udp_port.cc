/*
 * Sends and receives packets through one UDP socket and publishes that socket's address as a
 * candidate. Create builds the port and Init opens the socket, so nothing else may be called on a
 * port whose Init failed. Incoming packets go to the connection registered for their sender, or to
 * the port base if there is none.
 */
#include "transport/udp_port.h"

#include "transport/proxy_connection.h"

namespace cricket {

// Returns null for a candidate it does not accept. A "relaypstn" candidate over UDP passes with
// ORIGIN_THIS_PORT but is refused with ORIGIN_MESSAGE.
Connection *CreateUdpConnection(Port *port, const Candidate &remote, CandidateSource origin) {
  const bool gateway_request =
      remote.type() == kRelayPstnCandidateType && origin == ORIGIN_THIS_PORT;
  if (remote.protocol() != kUdpProtocolName ||
      (IsRelayOnlyCandidateType(remote.type()) && !gateway_request))
    return nullptr;
  Connection *connection = new ProxyConnection(port, 0, remote);
  // Registers the connection with the port, so that OnReadPacket can find it by the remote
  // address.
  port->AddConnection(connection);
  return connection;
}

UDPPort *UDPPort::Create(talk_base::Thread *thread, talk_base::PacketSocketFactory *factory,
                         talk_base::Network *network, uint32_t ip, int min_port, int max_port) {
  auto *port = new UDPPort(thread, factory, kLocalCandidateType, network, ip, min_port, max_port);
  // Opening the socket can fail, which a constructor could not report by return value, so the
  // half-built port is deleted here.
  if (!port->Init(true)) {
    delete port;
    return nullptr;
  }
  return port;
}

UDPPort::UDPPort(talk_base::Thread *thread, talk_base::PacketSocketFactory *factory,
                 const std::string &type, talk_base::Network *network, uint32_t ip, int min_port,
                 int max_port)
    : Port(thread, factory, type, network, ip, min_port, max_port) {}

UDPPort::~UDPPort() = default;

bool UDPPort::Init(bool announce_socket_address) {
  socket_.reset(
      socket_factory()->CreateUdpSocket(talk_base::SocketAddress(ip(), 0), min_port(), max_port()));
  if (!socket_)
    return false;
  if (announce_socket_address)
    socket_->SignalAddressReady.connect(this, &UDPPort::OnAddressReady);
  socket_->SignalReadPacket.connect(this, &UDPPort::OnReadPacket);
  return true;
}

void UDPPort::OnAddressReady(talk_base::AsyncPacketSocket *,
                             const talk_base::SocketAddress &address) {
  AddAddress(address, kUdpProtocolName, true);
}

void UDPPort::PrepareAddress() {
  // A socket that is not bound yet adds nothing now; its address arrives later through
  // OnAddressReady, if Init connected that signal.
  if (socket_->GetState() == talk_base::AsyncPacketSocket::PACKET_BOUND)
    AddAddress(socket_->GetLocalAddress(), kUdpProtocolName, true);
}

Connection *UDPPort::CreateConnection(const Candidate &remote, CandidateSource origin) {
  return CreateUdpConnection(this, remote, origin);
}

void UDPPort::OnReadPacket(talk_base::AsyncPacketSocket *, const char *data, size_t size,
                           const talk_base::SocketAddress &remote) {
  if (Connection *connection = GetConnection(remote))
    connection->OnReadPacket(data, size);
  else
    Port::OnReadPacket(data, size, remote);
}

// The payload flag is ignored, as media and checks leave the same way. The error is stored only on
// failure, so a later success does not clear it.
int UDPPort::SendTo(const void *data, size_t size, const talk_base::SocketAddress &address, bool) {
  const int sent = socket_->SendTo(data, size, address);
  if (sent < 0)
    error_ = socket_->GetError();
  return sent;
}

int UDPPort::SetOption(talk_base::Socket::Option option, int value) {
  return socket_->SetOption(option, value);
}

} // namespace cricket
