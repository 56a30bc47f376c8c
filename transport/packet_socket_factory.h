// Where every port gets its packet sockets: UDP, listening TCP and outgoing TCP. The sockets
// returned belong to the caller. Used on the network thread.
#ifndef TRANSPORT_PACKET_SOCKET_FACTORY_H_
#define TRANSPORT_PACKET_SOCKET_FACTORY_H_

#include <string>

#include "base/async_packet_socket.h"
#include "base/proxy_info.h"
#include "base/socket_address.h"

namespace talk_base {

class PacketSocketFactory {
public:
  virtual ~PacketSocketFactory() = default;
  virtual AsyncPacketSocket *CreateUdpSocket(const SocketAddress &local_address, int min_port,
                                             int max_port) = 0;
  virtual AsyncPacketSocket *CreateServerTcpSocket(const SocketAddress &local_address, int min_port,
                                                   int max_port, bool ssl) = 0;
  virtual AsyncPacketSocket *CreateClientTcpSocket(const SocketAddress &local_address,
                                                   const SocketAddress &remote_address,
                                                   const ProxyInfo &proxy,
                                                   const std::string &user_agent, bool ssl) = 0;
};

} // namespace talk_base

#endif // TRANSPORT_PACKET_SOCKET_FACTORY_H_
