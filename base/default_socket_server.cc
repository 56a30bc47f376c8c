#include "base/default_socket_server.h"

#include "base/physical_socket_server.h"

namespace talk_base {

std::unique_ptr<SocketServer> CreateDefaultSocketServer() {
  return std::make_unique<PhysicalSocketServer>();
}

} // namespace talk_base
