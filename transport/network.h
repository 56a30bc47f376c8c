// One local network adapter as the port allocator sees it. Plain value, owned by its network
// manager; used on the network thread.
#ifndef TRANSPORT_NETWORK_H_
#define TRANSPORT_NETWORK_H_

#include <cstdint>
#include <string>

namespace talk_base {

// Adapter kinds.
enum NetworkKind : int {
  kNetworkKindOther = 0,
  kNetworkKindEthernet = 1,
  kNetworkKindWifi = 2,
  kNetworkKindMobile = 3,
};

struct Network {
  // Decimal index among the non-loopback adapters, in the system's order.
  std::string name;
  std::string description;
  uint32_t ip = 0;
  uint32_t mask = 0;
  uint32_t gateway = 0;
  bool ignored = false;
  int kind = kNetworkKindOther;

  // name "%" ip "/" mask "@" gateway: a changed address makes a new network.
  std::string key() const;
};

} // namespace talk_base

#endif // TRANSPORT_NETWORK_H_
