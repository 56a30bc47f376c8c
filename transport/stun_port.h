// A UDP socket on one local network that learns its public address from a STUN server, offers
// it as a "stun" candidate and keeps the server binding alive. Runs on the network thread; the
// server's name is looked up on a worker.
#ifndef TRANSPORT_STUN_PORT_H_
#define TRANSPORT_STUN_PORT_H_

#include "base/async_resolver.h"
#include "transport/stun_request_manager.h"
#include "transport/udp_port.h"

namespace cricket {

class StunPort : public UDPPort {
public:
  static StunPort *Create(talk_base::Thread *thread, talk_base::PacketSocketFactory *factory,
                          talk_base::Network *network, uint32_t ip, int min_port, int max_port,
                          const talk_base::SocketAddress &server_address);
  ~StunPort() override;

  void PrepareAddress() override;

  const talk_base::SocketAddress &server_address() const { return server_address_; }
  StunRequestManager *requests() { return &requests_; }

protected:
  void OnReadPacket(talk_base::AsyncPacketSocket *socket, const char *data, size_t size,
                    const talk_base::SocketAddress &remote) override;

private:
  StunPort(talk_base::Thread *thread, talk_base::PacketSocketFactory *factory,
           talk_base::Network *network, uint32_t ip, int min_port, int max_port,
           const talk_base::SocketAddress &server_address);

  void OnResolveResult(talk_base::SignalThread *resolver);
  void OnSendPacket(const void *data, size_t size, StunRequest *request);

  talk_base::SocketAddress server_address_;
  StunRequestManager requests_;
  talk_base::AsyncResolver *resolver_ = nullptr;
};

} // namespace cricket

#endif // TRANSPORT_STUN_PORT_H_
