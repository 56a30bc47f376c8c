/*
 * Learns the port's public address by sending binding requests to a STUN server. PrepareAddress
 * first has the server's name looked up if needed, and OnResolveResult calls it again with the
 * answer. Requests leave through OnSendPacket, and the server's packets come back through
 * OnReadPacket to requests_.
 */
#include "transport/stun_port.h"

#include "transport/stun_port_binding_request.h"

namespace cricket {

StunPort *StunPort::Create(talk_base::Thread *thread, talk_base::PacketSocketFactory *factory,
                           talk_base::Network *network, uint32_t ip, int min_port, int max_port,
                           const talk_base::SocketAddress &server_address) {
  auto *port = new StunPort(thread, factory, network, ip, min_port, max_port, server_address);
  // Init runs after construction so that its failure can be returned as null.
  if (!port->Init(false)) {
    delete port;
    return nullptr;
  }
  return port;
}

StunPort::StunPort(talk_base::Thread *thread, talk_base::PacketSocketFactory *factory,
                   talk_base::Network *network, uint32_t ip, int min_port, int max_port,
                   const talk_base::SocketAddress &server_address)
    : UDPPort(thread, factory, kStunCandidateType, network, ip, min_port, max_port),
      server_address_(server_address), requests_(thread) {
  requests_.SignalSendPacket.connect(this, &StunPort::OnSendPacket);
}

StunPort::~StunPort() {
  if (resolver_)
    resolver_->Destroy(false);
}

void StunPort::PrepareAddress() {
  if (server_address_.IsUnresolved()) {
    // A repeated call during the lookup must not start a second one.
    if (!resolver_) {
      resolver_ = new talk_base::AsyncResolver();
      resolver_->SignalWorkDone.connect(this, &StunPort::OnResolveResult);
      resolver_->set_address(server_address_);
      // Started last, once the signal and the address are in place.
      resolver_->Start();
    }
    return;
  }
  requests_.Send(new StunPortBindingRequest(this, true, server_address_));
}

void StunPort::OnResolveResult(talk_base::SignalThread *) {
  if (resolver_->error() != 0)
    SignalAddressError(this);
  server_address_ = resolver_->address();
  PrepareAddress();
}

void StunPort::OnSendPacket(const void *data, size_t size, StunRequest *request) {
  // The cast is unchecked, so requests_ must carry only StunPortBindingRequest objects; each is
  // sent to the address it was made with.
  socket()->SendTo(data, size, static_cast<StunPortBindingRequest *>(request)->server_address());
}

void StunPort::OnReadPacket(talk_base::AsyncPacketSocket *socket, const char *data, size_t size,
                            const talk_base::SocketAddress &remote) {
  // Packets from the server's address go to requests_ alone and don't reach UDPPort.
  if (remote == server_address_)
    requests_.CheckResponse(data, size);
  else
    UDPPort::OnReadPacket(socket, data, size, remote);
}

} // namespace cricket
