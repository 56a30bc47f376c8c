#include "transport/network.h"

#include "base/socket_address.h"

namespace talk_base {

std::string Network::key() const {
  return name + "%" + SocketAddress::IPToString(ip) + "/" + SocketAddress::IPToString(mask) + "@" +
         SocketAddress::IPToString(gateway);
}

} // namespace talk_base
