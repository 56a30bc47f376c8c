// The common base of every local transport endpoint on one network: its local candidates, its
// connections by remote address, the answering side of the connectivity checks and its minimum
// lifetime. Runs on the network thread.
#ifndef TRANSPORT_PORT_H_
#define TRANSPORT_PORT_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/message_handler.h"
#include "base/proxy_info.h"
#include "base/sigslot.h"
#include "base/socket.h"
#include "base/socket_address.h"
#include "base/thread.h"
#include "transport/candidate.h"
#include "transport/network.h"
#include "transport/packet_socket_factory.h"
#include "transport/stun_message.h"

namespace cricket {

class Connection;

enum TransportProtocol { PROTO_UDP = 0, PROTO_TCP = 1, PROTO_SSLTCP = 2 };

extern const char kUdpProtocolName[];
extern const char kTcpProtocolName[];
extern const char kSslTcpProtocolName[];

// Exactly "udp", "tcp" or "ssltcp".
bool ParseProtocolName(const std::string &name, TransportProtocol *protocol);

enum CandidateSource {
  ORIGIN_THIS_PORT = 0,  // an unknown-address request to this port
  ORIGIN_OTHER_PORT = 1, // another local port
  ORIGIN_MESSAGE = 2,    // the peer's signalling
};

class Port : public talk_base::MessageHandler, public sigslot::has_slots {
public:
  static constexpr int kLifetimeMs = 30000;
  static constexpr uint32_t kLifetimeMessageId = 1;
  static constexpr size_t kCredentialLength = 16;

  Port(talk_base::Thread *thread, talk_base::PacketSocketFactory *factory, const std::string &type,
       talk_base::Network *network, uint32_t ip, int min_port, int max_port);
  ~Port() override;

  // The lifetime timer.
  void OnMessage(talk_base::Message *message) override;

  virtual void PrepareAddress() = 0;
  virtual Connection *CreateConnection(const Candidate &remote, CandidateSource origin) = 0;
  // Payload is true for media, false for STUN. Bytes sent or negative.
  virtual int SendTo(const void *data, size_t size, const talk_base::SocketAddress &address,
                     bool payload) = 0;
  virtual int SetOption(talk_base::Socket::Option option, int value) = 0;
  virtual int GetError() = 0;

  talk_base::Thread *thread() const { return thread_; }
  talk_base::PacketSocketFactory *socket_factory() const { return factory_; }
  const std::string &type() const { return type_; }
  talk_base::Network *network() const { return network_; }
  uint32_t ip() const { return ip_; }
  int min_port() const { return min_port_; }
  int max_port() const { return max_port_; }
  const std::string &name() const { return name_; }
  void set_name(const std::string &name) { name_ = name; }
  uint32_t generation() const { return generation_; }
  void set_generation(uint32_t generation) { generation_ = generation; }
  float preference() const { return preference_; }
  void set_preference(float preference) { preference_ = preference; }
  const std::string &username_fragment() const { return username_fragment_; }
  const std::string &password() const { return password_; }
  const std::vector<Candidate> &candidates() const { return candidates_; }
  const std::map<talk_base::SocketAddress, Connection *> &connections() const {
    return connections_;
  }
  const talk_base::ProxyInfo &proxy() const { return proxy_; }
  const std::string &user_agent() const { return user_agent_; }
  void set_proxy(const std::string &user_agent, const talk_base::ProxyInfo &proxy) {
    user_agent_ = user_agent;
    proxy_ = proxy;
  }

  // Appends a local candidate; a final one is announced with SignalAddressReady. An address
  // already offered with the same protocol is not added or announced again.
  void AddAddress(const talk_base::SocketAddress &address, const std::string &protocol, bool final);
  void AddConnection(Connection *connection);
  Connection *GetConnection(const talk_base::SocketAddress &remote) const;

  // True when the packet is STUN. A valid request or response is handed out in `message` with the
  // remote part of its USERNAME; anything else is dropped (a request with a foreign USERNAME is
  // answered with 400 first).
  bool GetStunMessage(const char *data, size_t size, const talk_base::SocketAddress &sender,
                      std::unique_ptr<StunMessage> *message, std::string *remote_username);
  // A packet from an address without connection.
  void OnReadPacket(const char *data, size_t size, const talk_base::SocketAddress &sender);

  void SendBindingResponse(const StunMessage *request, const talk_base::SocketAddress &to);
  void SendBindingErrorResponse(const StunMessage *request, const talk_base::SocketAddress &to,
                                int code, const std::string &reason);

  // Begins the minimum lifetime; later calls do nothing.
  void Start();

  sigslot::signal1<Port *> SignalAddressReady;
  sigslot::signal1<Port *> SignalAddressError;
  sigslot::signal2<Port *, Connection *> SignalConnectionCreated;
  // The receiver takes the request.
  sigslot::signal4<Port *, const talk_base::SocketAddress &, StunMessage *, const std::string &>
      SignalUnknownAddress;
  sigslot::signal1<Port *> SignalDestroyed;

private:
  enum Lifetime { LT_PRESTART = 0, LT_PRESTARTED = 1, LT_POSTTIMEOUT = 2 };

  void OnConnectionDestroyed(Connection *connection);
  void DestroyIfDead();
  void SendResponse(const StunMessage *request, const talk_base::SocketAddress &to, uint16_t type,
                    std::unique_ptr<StunAttribute> last);

  talk_base::Thread *thread_;
  talk_base::PacketSocketFactory *factory_;
  std::string type_;
  talk_base::Network *network_;
  uint32_t ip_;
  int min_port_;
  int max_port_;
  uint32_t generation_ = 0;
  std::string name_;
  std::string username_fragment_;
  std::string password_;
  float preference_ = -1.0f;
  std::vector<Candidate> candidates_;
  std::map<talk_base::SocketAddress, Connection *> connections_;
  Lifetime lifetime_ = LT_PRESTART;
  bool destroyed_ = false;
  std::string user_agent_;
  talk_base::ProxyInfo proxy_;
};

} // namespace cricket

#endif // TRANSPORT_PORT_H_
