// The packet socket factory over a thread's socket server: binds within the allocator's port
// range and frames TCP with a 16-bit length per packet. Used on that thread.
#ifndef TRANSPORT_BASIC_PACKET_SOCKET_FACTORY_H_
#define TRANSPORT_BASIC_PACKET_SOCKET_FACTORY_H_

#include "base/async_socket.h"
#include "base/socket_factory.h"
#include "base/thread.h"
#include "transport/packet_socket_factory.h"

namespace talk_base {

class BasicPacketSocketFactory : public PacketSocketFactory {
public:
  explicit BasicPacketSocketFactory(Thread *thread);

  AsyncPacketSocket *CreateUdpSocket(const SocketAddress &local_address, int min_port,
                                     int max_port) override;
  AsyncPacketSocket *CreateServerTcpSocket(const SocketAddress &local_address, int min_port,
                                           int max_port, bool ssl) override;
  AsyncPacketSocket *CreateClientTcpSocket(const SocketAddress &local_address,
                                           const SocketAddress &remote_address,
                                           const ProxyInfo &proxy, const std::string &user_agent,
                                           bool ssl) override;

  // Binds to the first free port of [min_port, max_port], or once as given when both are 0.
  // Returns the last bind result (negative when nothing bound).
  static int BindSocket(AsyncSocket *socket, const SocketAddress &local_address, int min_port,
                        int max_port);

private:
  SocketFactory *socket_factory() const;

  Thread *thread_;
  SocketFactory *socket_factory_ = nullptr;
};

} // namespace talk_base

#endif // TRANSPORT_BASIC_PACKET_SOCKET_FACTORY_H_
