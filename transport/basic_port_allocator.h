// The port allocator over a network manager, a STUN server and relay servers. Network thread.
#ifndef TRANSPORT_BASIC_PORT_ALLOCATOR_H_
#define TRANSPORT_BASIC_PORT_ALLOCATOR_H_

#include <string>
#include <vector>

#include "transport/network_manager.h"
#include "transport/packet_socket_factory.h"
#include "transport/port_allocator.h"

namespace cricket {

// Sessions keep a raw pointer to their allocator and read its settings through it, so it must
// outlive them.
class BasicPortAllocator : public PortAllocator {
public:
  explicit BasicPortAllocator(talk_base::NetworkManager *network_manager);

  PortAllocatorSession *CreateSession(const std::string &name) override;

  talk_base::NetworkManager *network_manager() const { return network_manager_; }
  // None: every session makes its own.
  talk_base::PacketSocketFactory *socket_factory() const { return socket_factory_; }
  const talk_base::SocketAddress &stun_address() const { return stun_address_; }
  // A session reads this while handling MSG_CONFIG_START, so set it before GetInitialPorts. A nil
  // address makes DoAllocate switch STUN off.
  void SetStunAddress(const talk_base::SocketAddress &address) { stun_address_ = address; }
  const std::vector<RelayServerConfig> &relay_servers() const { return relay_servers_; }
  // Replaces the whole list. An empty one makes DoAllocate switch off both relay and TURN.
  void SetRelayServers(const std::vector<RelayServerConfig> &servers) { relay_servers_ = servers; }
  bool allow_tcp_listen() const { return true; }

private:
  // Not owned. Each session subscribes to its network changes on construction.
  talk_base::NetworkManager *network_manager_;
  talk_base::PacketSocketFactory *socket_factory_ = nullptr;
  talk_base::SocketAddress stun_address_;
  std::vector<RelayServerConfig> relay_servers_;
};

} // namespace cricket

#endif // TRANSPORT_BASIC_PORT_ALLOCATOR_H_
