// A port with a relayed address on a TURN server (RFC 5766, long-term credentials): allocates,
// keeps the allocation, its permissions and channels refreshed, and relays each peer's traffic
// through a TurnEntry. Network thread.
#ifndef TRANSPORT_TURN_PORT_H_
#define TRANSPORT_TURN_PORT_H_

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/async_packet_socket.h"
#include "transport/port.h"
#include "transport/port_allocator.h"
#include "transport/stun_request_manager.h"
#include "transport/turn_entry.h"

namespace cricket {

class TurnPort : public Port {
public:
  enum MessageId : uint32_t {
    MSG_ALLOCATE_FAILED = 100,
    MSG_ALLOCATE_MISMATCH = 101,
    MSG_TRY_NEXT_SERVER = 103,
    MSG_ALLOCATION_LAPSED = 104,
  };
  static constexpr int kDefaultServerPort = 3478;
  // From this lifetime up a refresh leaves kRefreshAheadS before the end; shorter allocations
  // are refreshed at half their lifetime, and at least 1 s before the end.
  static constexpr int kMinRefreshLifetimeS = 120;
  static constexpr int kRefreshAheadS = 60;
  // Longer grants are taken as a day: timers stay within their range.
  static constexpr int kMaxLifetimeS = 86400;
  static constexpr int kChannelRebindMs = 240000;
  // Permissions live 300 s (RFC 5766); unbound entries renew theirs ahead of that.
  static constexpr int kPermissionRefreshMs = 240000;
  // A failed refresh is tried again this often (sooner when the lifetime ends first) until the
  // allocation's lifetime is over; then the allocation counts as lost.
  static constexpr int kRefreshRetryMs = 5000;
  static constexpr int kMaxAllocateRetries = 2;
  static constexpr uint16_t kFirstChannel = 0x4000;

  TurnPort(talk_base::Thread *thread, talk_base::PacketSocketFactory *factory,
           talk_base::Network *network, uint32_t ip, int min_port, int max_port,
           const std::vector<ProtocolAddress> &servers, const RelayCredentials &credentials);
  ~TurnPort() override;

  void OnMessage(talk_base::Message *message) override;
  void PrepareAddress() override;
  Connection *CreateConnection(const Candidate &remote, CandidateSource origin) override;
  int SendTo(const void *data, size_t size, const talk_base::SocketAddress &address,
             bool payload) override;
  int SetOption(talk_base::Socket::Option option, int value) override;
  virtual int GetOption(talk_base::Socket::Option option, int *value);
  int GetError() override { return error_; }

  const talk_base::SocketAddress &server_address() const { return server_address_; }
  bool allocated() const { return allocated_; }
  // The allocation ended without a successful refresh: sends fail, the connections are gone.
  bool lapsed() const { return lapsed_; }
  // What the server granted last, in seconds; 0 before the allocation.
  int lifetime_s() const { return lifetime_s_; }
  const std::string &realm() const { return realm_; }
  const std::string &nonce() const { return nonce_; }
  const std::string &key() const { return key_; }
  const RelayCredentials &credentials() const { return credentials_; }
  StunRequestManager *requests() { return &requests_; }
  TurnEntry *FindEntryByAddress(const talk_base::SocketAddress &address) const;
  TurnEntry *FindEntryByChannel(uint16_t channel) const;

  // From the requests and entries.
  void SendAllocate();
  void OnAllocateSuccess(const talk_base::SocketAddress &relayed, int lifetime, int asked_ms_ago);
  void OnAllocateError(int code, StunMessage *response);
  void OnAllocateTimeout();
  // Plans the refresh of an allocation granted (or renewed) for `lifetime` seconds, and its lapse
  // at the lifetime's end unless a refresh succeeds first. A negative lifetime: the last one.
  // The lifetime counts from the request's first sending `asked_ms_ago`: the server may have
  // granted it as soon as that arrived, and drops it that much sooner than the answer shows.
  void PlanRefresh(int lifetime, int asked_ms_ago);
  void OnRefreshFailed();
  static int RefreshDelayMs(int lifetime);
  // USERNAME, REALM, NONCE and MESSAGE-INTEGRITY, once a key exists.
  void AddRequestAuth(StunMessage *message) const;
  bool TakeRealmAndNonce(const StunMessage *response);
  int SendToServer(const void *data, size_t size);

private:
  bool OpenServerSocket();
  void OnSocketConnect(talk_base::AsyncPacketSocket *socket);
  void OnSocketClose(talk_base::AsyncPacketSocket *socket, int error);
  void OnReadPacket(talk_base::AsyncPacketSocket *socket, const char *data, size_t size,
                    const talk_base::SocketAddress &sender);
  void SendStunPacket(const void *data, size_t size, StunRequest *request);
  void HandleUnauthorized(StunMessage *response);
  void SetRealm(const std::string &realm);
  void RetryAllocation();
  void TryNextServer();
  void OnAllocationLapsed();
  void ReceiveChannelData(uint16_t channel, const char *data, size_t size);
  void ReceiveDataIndication(const char *data, size_t size);
  void DeliverFromPeer(const char *data, size_t size, const talk_base::SocketAddress &peer);
  TurnEntry *AddEntry(const talk_base::SocketAddress &peer);
  void RemoveEntry(const talk_base::SocketAddress &peer);
  void OnConnectionDestroyed(Connection *connection);

  talk_base::SocketAddress server_address_;
  TransportProtocol server_protocol_ = PROTO_UDP;
  std::vector<ProtocolAddress> servers_;
  size_t server_index_ = 0;
  RelayCredentials credentials_;
  std::unique_ptr<talk_base::AsyncPacketSocket> socket_;
  std::map<int, int> options_;
  int error_ = 0;
  StunRequestManager requests_;
  std::string realm_;
  std::string nonce_;
  std::string key_;
  uint16_t next_channel_ = kFirstChannel;
  std::list<std::unique_ptr<TurnEntry>> entries_;
  bool allocated_ = false;
  int allocate_retries_ = 0;
  bool lapsed_ = false;
  int lifetime_s_ = 0;
  uint32_t allocation_end_ms_ = 0; // on talk_base::Time()
};

} // namespace cricket

#endif // TRANSPORT_TURN_PORT_H_
