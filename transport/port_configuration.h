// The servers one allocation session allocates against: a STUN address and the relay servers.
#ifndef TRANSPORT_PORT_CONFIGURATION_H_
#define TRANSPORT_PORT_CONFIGURATION_H_

#include <vector>

#include "base/message.h"
#include "base/socket_address.h"
#include "transport/port_allocator.h"

namespace cricket {

struct PortConfiguration : public talk_base::MessageData {
  PortConfiguration(const talk_base::SocketAddress &stun,
                    const std::vector<RelayServerConfig> &relays)
      : stun_address(stun), relays(relays) {}

  talk_base::SocketAddress stun_address;
  std::vector<RelayServerConfig> relays;
};

} // namespace cricket

#endif // TRANSPORT_PORT_CONFIGURATION_H_
