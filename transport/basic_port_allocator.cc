/*
 * Builds the allocator over its network manager and makes sessions, returned as raw pointers for
 * the caller to delete.
 */
#include "transport/basic_port_allocator.h"

#include "transport/basic_port_allocator_session.h"

namespace cricket {

BasicPortAllocator::BasicPortAllocator(talk_base::NetworkManager *network_manager)
    : network_manager_(network_manager) {}

PortAllocatorSession *BasicPortAllocator::CreateSession(const std::string &name) {
  return new BasicPortAllocatorSession(this, name);
}

} // namespace cricket
