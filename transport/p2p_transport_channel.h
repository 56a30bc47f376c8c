// One named media path to the peer: takes the ports of its allocator sessions, pairs them with
// the peer's candidates, ranks the connections, keeps the best one for payload, pings on a timer
// and answers binding requests from unknown addresses. Runs on the thread that constructed it.
#ifndef TRANSPORT_P2P_TRANSPORT_CHANNEL_H_
#define TRANSPORT_P2P_TRANSPORT_CHANNEL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/message_handler.h"
#include "base/thread.h"
#include "transport/connection.h"
#include "transport/port.h"
#include "transport/port_allocator.h"
#include "transport/transport_channel.h"

namespace cricket {

// A remote candidate and the port it was learned on (none: from signalling).
struct RemoteCandidateRecord {
  Candidate candidate;
  Port *origin_port;
};

class P2PTransportChannel : public TransportChannelImpl, public talk_base::MessageHandler {
public:
  enum MessageId : uint32_t { MSG_SORT = 1, MSG_PING = 2, MSG_REQUEST_ALLOCATION = 3 };
  static constexpr int kUnwritablePingDelayMs = 48;
  static constexpr int kWritablePingDelayMs = 480;
  static constexpr uint32_t kBestConnectionPingIntervalMs = 900;
  static constexpr double kRttMarginMs = 10.0;
  // Put in the password of candidates made from unknown-address requests; holds characters
  // that no generated or signalled password has.
  static const char kFastConnectMarker[];

  P2PTransportChannel(const std::string &name, Transport *transport, PortAllocator *allocator);
  ~P2PTransportChannel() override;

  int SendPacket(const char *data, size_t size) override;
  int SetOption(int option, int value) override;
  int GetError() override { return error_; }
  void SetFastConnect(bool on) override;
  P2PTransportChannel *AsP2PChannel() override { return this; }
  Transport *OwningTransport() override { return transport_; }
  void Connect() override;
  void Reset() override;
  void ProceedWithAllocation() override;
  void AddRemoteCandidate(const Candidate &candidate) override;

  void OnMessage(talk_base::Message *message) override;

  Connection *best_connection() const { return best_connection_; }
  const std::vector<Connection *> &connections() const { return connections_; }
  const std::vector<RemoteCandidateRecord> &remote_candidates() const { return remote_candidates_; }
  const std::vector<Port *> &ports() const { return ports_; }
  size_t session_count() const { return allocator_sessions_.size(); }

  // a before b in the ranking.
  static int ComparePreferences(const Connection *a, const Connection *b);
  static bool ConnectionOrder(const Connection *a, const Connection *b);

private:
  void RequestAllocation();
  void AttachAllocatorSession(PortAllocatorSession *session);
  void HandlePortReady(PortAllocatorSession *session, Port *port);
  void HandleCandidatesReady(PortAllocatorSession *session,
                             const std::vector<Candidate> &candidates);
  void HandlePortDestroyed(Port *port);
  void HandleUnknownAddress(Port *port, const talk_base::SocketAddress &address,
                            StunMessage *request, const std::string &remote_username);
  void HandleConnectionPacket(Connection *connection, const char *data, size_t size);
  void HandleConnectionStateChange(Connection *connection);
  void HandleConnectionDestroyed(Connection *connection);

  bool MakeConnection(Port *port, const Candidate &candidate, Port *origin, bool readable);
  bool MakeConnections(const Candidate &candidate, Port *origin, bool readable);
  void StoreRemoteCandidate(const Candidate &candidate, Port *origin);
  const RemoteCandidateRecord *FindRemoteCandidate(const std::string &username) const;

  void RequestSort();
  void RankConnections();
  void UpdateConnectionStates();
  void SwitchBestConnection();
  void PruneConnections(const std::set<talk_base::Network *> &networks);
  void EnterWritable();
  void EnterConnecting();
  void EnterAllTimedOut();
  void UpdateReadable();
  void PingTick();
  Connection *PickConnectionToPing() const;
  bool IsPingable(const Connection *connection) const;

  Transport *transport_;
  PortAllocator *allocator_;
  talk_base::Thread *worker_thread_;
  bool waiting_for_allocation_ = false;
  int error_ = 0;
  std::vector<std::unique_ptr<PortAllocatorSession>> allocator_sessions_;
  std::vector<Port *> ports_;
  std::vector<Connection *> connections_;
  Connection *best_connection_ = nullptr;
  std::vector<RemoteCandidateRecord> remote_candidates_;
  bool all_ports_requested_ = false;
  bool sort_pending_ = false;
  bool writable_reached_ = false;
  bool timeout_reported_ = true;
  std::map<int, int> options_;
  bool fast_connect_ = false;
};

// Name, protocol, address, username, password, type and generation all equal.
bool CandidatesEquivalent(const Candidate &a, const Candidate &b);

} // namespace cricket

#endif // TRANSPORT_P2P_TRANSPORT_CHANNEL_H_
