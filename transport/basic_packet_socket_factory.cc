#include "transport/basic_packet_socket_factory.h"

#include <memory>

#include "base/async_https_proxy_socket.h"
#include "base/async_socks_proxy_socket.h"
#include "base/async_ssl_socket.h"
#include "base/async_tcp_socket.h"
#include "base/async_udp_socket.h"
#include "base/socket_server.h"

namespace talk_base {

BasicPacketSocketFactory::BasicPacketSocketFactory(Thread *thread) : thread_(thread) {}

SocketFactory *BasicPacketSocketFactory::socket_factory() const {
  return thread_ ? thread_->socketserver() : socket_factory_;
}

int BasicPacketSocketFactory::BindSocket(AsyncSocket *socket, const SocketAddress &local_address,
                                         int min_port, int max_port) {
  if (min_port == 0 && max_port == 0)
    return socket->Bind(local_address);
  int result = -1;
  for (int port = min_port; port <= max_port; ++port) {
    result = socket->Bind(SocketAddress(local_address.ip(), port));
    if (result >= 0)
      break;
  }
  return result;
}

AsyncPacketSocket *BasicPacketSocketFactory::CreateUdpSocket(const SocketAddress &local_address,
                                                             int min_port, int max_port) {
  std::unique_ptr<AsyncSocket> socket(
      socket_factory()->CreateAsyncSocket(SocketFactory::kDatagram));
  if (!socket || BindSocket(socket.get(), local_address, min_port, max_port) < 0)
    return nullptr;
  return new AsyncUDPSocket(socket.release());
}

AsyncPacketSocket *
BasicPacketSocketFactory::CreateServerTcpSocket(const SocketAddress &local_address, int min_port,
                                                int max_port, bool /*ssl*/) {
  std::unique_ptr<AsyncSocket> socket(socket_factory()->CreateAsyncSocket(SocketFactory::kStream));
  if (!socket || BindSocket(socket.get(), local_address, min_port, max_port) < 0)
    return nullptr;
  // The disguise is spoken only by the connecting side; a listening socket never takes it.
  socket->SetOption(Socket::OPT_NODELAY, 1);
  return new AsyncTCPSocket(socket.release(), true);
}

AsyncPacketSocket *BasicPacketSocketFactory::CreateClientTcpSocket(
    const SocketAddress &local_address, const SocketAddress &remote_address, const ProxyInfo &proxy,
    const std::string &user_agent, bool ssl) {
  std::unique_ptr<AsyncSocket> socket(socket_factory()->CreateAsyncSocket(SocketFactory::kStream));
  if (!socket || socket->Bind(local_address) < 0)
    return nullptr;
  // Raw socket, then the proxy, then the disguise, then the framing.
  if (proxy.type == ProxyKind::Socks5)
    socket = std::make_unique<AsyncSocksProxySocket>(socket.release(), proxy.address,
                                                     proxy.username, proxy.password);
  else if (proxy.type == ProxyKind::Https)
    socket = std::make_unique<AsyncHttpsProxySocket>(socket.release(), user_agent, proxy.address,
                                                     proxy.username, proxy.password);
  if (ssl)
    socket = std::make_unique<AsyncSSLSocket>(socket.release());
  if (socket->Connect(remote_address) < 0)
    return nullptr;
  auto *packet_socket = new AsyncTCPSocket(socket.release(), false);
  packet_socket->SetOption(Socket::OPT_NODELAY, 1);
  return packet_socket;
}

} // namespace talk_base
