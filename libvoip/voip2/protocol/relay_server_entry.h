// One relay server of a call as the transport side takes it from a relay-server list text: its
// addresses with their protocols, and its credentials. A plain value.
#ifndef LIBVOIP_VOIP2_PROTOCOL_RELAY_SERVER_ENTRY_H_
#define LIBVOIP_VOIP2_PROTOCOL_RELAY_SERVER_ENTRY_H_

#include <string>
#include <utility>
#include <vector>

#include "base/socket_address.h"

namespace voip2 {

struct RelayServerEntry {
  enum Protocol { kUdp = 0, kTcp = 1, kSsl = 2 };

  std::vector<std::pair<talk_base::SocketAddress, Protocol>> addresses;
  std::string username;
  std::string password;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_RELAY_SERVER_ENTRY_H_
