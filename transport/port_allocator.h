// What the P2P channel asks for local ports: the allocator with its server settings and flags,
// and the session that gathers ports for one channel. Network thread.
#ifndef TRANSPORT_PORT_ALLOCATOR_H_
#define TRANSPORT_PORT_ALLOCATOR_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/proxy_info.h"
#include "base/sigslot.h"
#include "base/socket_address.h"
#include "transport/candidate.h"
#include "transport/port.h"

namespace cricket {

enum PortAllocatorFlags : uint32_t {
  PORTALLOCATOR_DISABLE_UDP = 0x01,
  PORTALLOCATOR_DISABLE_STUN = 0x02,
  PORTALLOCATOR_DISABLE_RELAY = 0x04,
  PORTALLOCATOR_DISABLE_TURN = 0x08,
  PORTALLOCATOR_DISABLE_TCP = 0x10,
  PORTALLOCATOR_ENABLE_SHAKER = 0x20,
  // Nothing left to allocate.
  PORTALLOCATOR_DISABLE_ALL = 0x1f,
};

struct ProtocolAddress {
  talk_base::SocketAddress address;
  TransportProtocol proto = PROTO_UDP;
};

// One relay (TURN) server of a call.
struct RelayServerConfig {
  std::vector<ProtocolAddress> ports;
  RelayCredentials credentials;
};

class PortAllocatorSession : public sigslot::has_slots {
public:
  explicit PortAllocatorSession(uint32_t flags) : flags_(flags) {}
  ~PortAllocatorSession() override = default;

  virtual void GetInitialPorts() = 0;
  virtual void StartGetAllPorts() = 0;
  virtual void StopGetAllPorts() = 0;
  virtual bool IsGettingAllPorts() = 0;

  uint32_t flags() const { return flags_; }
  void set_flags(uint32_t flags) { flags_ = flags; }
  uint32_t generation() const { return generation_; }
  void set_generation(uint32_t generation) { generation_ = generation; }

  sigslot::signal2<PortAllocatorSession *, Port *> SignalPortReady;
  sigslot::signal2<PortAllocatorSession *, const std::vector<Candidate> &> SignalCandidatesReady;

private:
  uint32_t flags_;
  uint32_t generation_ = 0;
};

class PortAllocator {
public:
  virtual ~PortAllocator() = default;
  // Owned by the caller.
  virtual PortAllocatorSession *CreateSession(const std::string &name) = 0;

  uint32_t flags() const { return flags_; }
  void set_flags(uint32_t flags) { flags_ = flags; }
  const std::string &user_agent() const { return user_agent_; }
  const talk_base::ProxyInfo &proxy() const { return proxy_; }
  void set_proxy(const std::string &user_agent, const talk_base::ProxyInfo &proxy) {
    user_agent_ = user_agent;
    proxy_ = proxy;
  }
  int min_port() const { return min_port_; }
  int max_port() const { return max_port_; }
  void SetPortRange(int min_port, int max_port) {
    min_port_ = min_port;
    max_port_ = max_port;
  }

private:
  uint32_t flags_ = 0;
  std::string user_agent_;
  talk_base::ProxyInfo proxy_;
  int min_port_ = 0;
  int max_port_ = 0;
};

} // namespace cricket

#endif // TRANSPORT_PORT_ALLOCATOR_H_
