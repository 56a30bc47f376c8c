// A UDP socket on one local network, offering its own address as a "local" candidate. Runs on
// the network thread.
#ifndef TRANSPORT_UDP_PORT_H_
#define TRANSPORT_UDP_PORT_H_

#include <memory>

#include "base/async_packet_socket.h"
#include "transport/port.h"

namespace cricket {

class UDPPort : public Port {
public:
  // None when no socket can be had.
  static UDPPort *Create(talk_base::Thread *thread, talk_base::PacketSocketFactory *factory,
                         talk_base::Network *network, uint32_t ip, int min_port, int max_port);
  ~UDPPort() override;

  void PrepareAddress() override;
  Connection *CreateConnection(const Candidate &remote, CandidateSource origin) override;
  int SendTo(const void *data, size_t size, const talk_base::SocketAddress &address,
             bool payload) override;
  int SetOption(talk_base::Socket::Option option, int value) override;
  int GetError() override { return error_; }

  talk_base::AsyncPacketSocket *socket() const { return socket_.get(); }

protected:
  UDPPort(talk_base::Thread *thread, talk_base::PacketSocketFactory *factory,
          const std::string &type, talk_base::Network *network, uint32_t ip, int min_port,
          int max_port);
  // `announce_socket_address`: the socket's own address becomes a candidate when it is ready.
  bool Init(bool announce_socket_address);
  // A packet for a connection, or for the port base when none exists for the sender.
  virtual void OnReadPacket(talk_base::AsyncPacketSocket *socket, const char *data, size_t size,
                            const talk_base::SocketAddress &remote);

private:
  void OnAddressReady(talk_base::AsyncPacketSocket *socket,
                      const talk_base::SocketAddress &address);

  std::unique_ptr<talk_base::AsyncPacketSocket> socket_;
  int error_ = 0;
};

// UDP connections for the UDP and STUN ports: "udp" candidates that are not relay-only. The
// telephone gateway's "relaypstn" candidate is let in once the gateway's own request reached
// this port: the gateway is reached only at the address it calls from.
Connection *CreateUdpConnection(Port *port, const Candidate &remote, CandidateSource origin);

} // namespace cricket

#endif // TRANSPORT_UDP_PORT_H_
