#include "transport/p2p_transport_channel.h"

#include <algorithm>

#include "base/socket_error.h"
#include "base/time_utils.h"
#include "transport/transport.h"

namespace cricket {

const char P2PTransportChannel::kFastConnectMarker[] = "\x01"
                                                       "fast-connect"
                                                       "\x01";

bool CandidatesEquivalent(const Candidate &a, const Candidate &b) {
  return a.name() == b.name() && a.protocol() == b.protocol() && a.address() == b.address() &&
         a.username() == b.username() && a.password() == b.password() && a.type() == b.type() &&
         a.generation() == b.generation();
}

P2PTransportChannel::P2PTransportChannel(const std::string &name, Transport *transport,
                                         PortAllocator *allocator)
    : TransportChannelImpl(name), transport_(transport), allocator_(allocator),
      worker_thread_(talk_base::Thread::Current()) {}

P2PTransportChannel::~P2PTransportChannel() {
  // The sessions own the ports, which own the connections.
  allocator_sessions_.clear();
  worker_thread_->Clear(this);
}

void P2PTransportChannel::RequestAllocation() {
  worker_thread_->Clear(this, MSG_REQUEST_ALLOCATION);
  waiting_for_allocation_ = true;
  SignalAllocationRequested(name());
}

void P2PTransportChannel::Connect() {
  RequestAllocation();
  worker_thread_->Post(this, MSG_PING);
}

void P2PTransportChannel::ProceedWithAllocation() {
  if (!waiting_for_allocation_)
    return;
  waiting_for_allocation_ = false;
  AttachAllocatorSession(allocator_->CreateSession(name()));
}

void P2PTransportChannel::AttachAllocatorSession(PortAllocatorSession *session) {
  session->set_generation(static_cast<uint32_t>(allocator_sessions_.size()));
  allocator_sessions_.emplace_back(session);
  ports_.clear();
  session->SignalPortReady.connect(this, &P2PTransportChannel::HandlePortReady);
  session->SignalCandidatesReady.connect(this, &P2PTransportChannel::HandleCandidatesReady);
  session->GetInitialPorts();
  if (all_ports_requested_)
    session->StartGetAllPorts();
}

void P2PTransportChannel::HandlePortReady(PortAllocatorSession *, Port *port) {
  for (const auto &option : options_)
    port->SetOption(static_cast<talk_base::Socket::Option>(option.first), option.second);
  ports_.push_back(port);
  port->SignalUnknownAddress.connect(this, &P2PTransportChannel::HandleUnknownAddress);
  port->SignalDestroyed.connect(this, &P2PTransportChannel::HandlePortDestroyed);
  // Copied: making connections never changes the stored candidates, but stay safe.
  const std::vector<RemoteCandidateRecord> remotes = remote_candidates_;
  for (const RemoteCandidateRecord &remote : remotes)
    MakeConnection(port, remote.candidate, remote.origin_port, false);
  RankConnections();
}

void P2PTransportChannel::HandleCandidatesReady(PortAllocatorSession *,
                                                const std::vector<Candidate> &candidates) {
  for (const Candidate &candidate : candidates)
    SignalNewLocalCandidate(this, candidate);
}

void P2PTransportChannel::HandlePortDestroyed(Port *port) {
  ports_.erase(std::remove(ports_.begin(), ports_.end(), port), ports_.end());
  for (RemoteCandidateRecord &remote : remote_candidates_) {
    // A destroyed port can no longer be an origin.
    if (remote.origin_port == port)
      remote.origin_port = nullptr;
  }
}

void P2PTransportChannel::AddRemoteCandidate(const Candidate &candidate) {
  for (auto port = ports_.rbegin(); port != ports_.rend(); ++port)
    MakeConnection(*port, candidate, nullptr, false);
  StoreRemoteCandidate(candidate, nullptr);
  RankConnections();
}

bool P2PTransportChannel::MakeConnection(Port *port, const Candidate &candidate, Port *origin,
                                         bool readable) {
  Connection *connection = port->GetConnection(candidate.address());
  if (connection) {
    const Candidate &known = connection->remote_candidate();
    if (!CandidatesEquivalent(known, candidate)) {
      if (known.password() == kFastConnectMarker && known.name() == candidate.name() &&
          known.protocol() == candidate.protocol() && known.address() == candidate.address() &&
          known.username() == candidate.username() && known.type() == candidate.type())
        connection->ReplaceRemoteCandidate(candidate);
      return false;
    }
  } else {
    const CandidateSource source =
        !origin ? ORIGIN_MESSAGE : (origin == port ? ORIGIN_THIS_PORT : ORIGIN_OTHER_PORT);
    connection = port->CreateConnection(candidate, source);
    if (!connection)
      return false;
    connections_.push_back(connection);
    connection->SignalReadPacket.connect(this, &P2PTransportChannel::HandleConnectionPacket);
    connection->SignalStateChange.connect(this, &P2PTransportChannel::HandleConnectionStateChange);
    connection->SignalDestroyed.connect(this, &P2PTransportChannel::HandleConnectionDestroyed);
  }
  if (readable)
    connection->ReceivedPing();
  return true;
}

bool P2PTransportChannel::MakeConnections(const Candidate &candidate, Port *origin, bool readable) {
  bool created = false;
  for (auto port = ports_.rbegin(); port != ports_.rend(); ++port) {
    if (MakeConnection(*port, candidate, origin, readable) && *port == origin)
      created = true;
  }
  if (origin && std::find(ports_.begin(), ports_.end(), origin) == ports_.end() &&
      MakeConnection(origin, candidate, origin, readable))
    created = true;
  StoreRemoteCandidate(candidate, origin);
  return created;
}

void P2PTransportChannel::StoreRemoteCandidate(const Candidate &candidate, Port *origin) {
  remote_candidates_.erase(std::remove_if(remote_candidates_.begin(), remote_candidates_.end(),
                                          [&](const RemoteCandidateRecord &r) {
                                            return r.candidate.generation() <
                                                   candidate.generation();
                                          }),
                           remote_candidates_.end());
  for (const RemoteCandidateRecord &remote : remote_candidates_) {
    if (CandidatesEquivalent(remote.candidate, candidate))
      return;
  }
  remote_candidates_.push_back({candidate, origin});
  if (!all_ports_requested_) {
    all_ports_requested_ = true;
    for (const auto &session : allocator_sessions_) {
      if (!session->IsGettingAllPorts())
        session->StartGetAllPorts();
    }
  }
}

const RemoteCandidateRecord *
P2PTransportChannel::FindRemoteCandidate(const std::string &username) const {
  for (const RemoteCandidateRecord &remote : remote_candidates_) {
    if (remote.candidate.username() == username)
      return &remote;
  }
  return nullptr;
}

void P2PTransportChannel::HandleUnknownAddress(Port *port, const talk_base::SocketAddress &address,
                                               StunMessage *request,
                                               const std::string &remote_username) {
  std::unique_ptr<StunMessage> owned_request(request);
  const RemoteCandidateRecord *found = FindRemoteCandidate(remote_username);
  if (!found && fast_connect_ && port->type() == kTurnCandidateType) {
    AddRemoteCandidate(Candidate(port->name(), kUdpProtocolName, address, port->preference(),
                                 remote_username, kFastConnectMarker, port->type(), "", 0, 0));
    found = FindRemoteCandidate(remote_username);
  }
  if (!found) {
    port->SendBindingErrorResponse(request, address, STUN_ERROR_STALE_CREDENTIALS,
                                   STUN_ERROR_REASON_STALE_CREDENTIALS);
    return;
  }
  Candidate copy = found->candidate;
  copy.set_address(address);
  if (MakeConnections(copy, port, true)) {
    port->SendBindingResponse(request, address);
    RankConnections();
  } else {
    port->SendBindingErrorResponse(request, address, STUN_ERROR_SERVER_ERROR,
                                   STUN_ERROR_REASON_SERVER_ERROR);
  }
}

void P2PTransportChannel::HandleConnectionPacket(Connection *, const char *data, size_t size) {
  SignalPacketReceived(name(), data, size);
}

void P2PTransportChannel::HandleConnectionStateChange(Connection *) { RequestSort(); }

void P2PTransportChannel::HandleConnectionDestroyed(Connection *connection) {
  connections_.erase(std::remove(connections_.begin(), connections_.end(), connection),
                     connections_.end());
  if (connection == best_connection_) {
    best_connection_ = nullptr;
    RequestSort();
  }
}

int P2PTransportChannel::SendPacket(const char *data, size_t size) {
  if (!best_connection_) {
    error_ = talk_base::kSocketErrorWouldBlock;
    return -1;
  }
  const int sent = best_connection_->Send(data, size);
  if (sent <= 0)
    error_ = best_connection_->GetError();
  return sent;
}

int P2PTransportChannel::SetOption(int option, int value) {
  auto stored = options_.find(option);
  if (stored != options_.end() && stored->second == value)
    return 0;
  options_[option] = value;
  for (Port *port : ports_)
    port->SetOption(static_cast<talk_base::Socket::Option>(option), value);
  return 0;
}

void P2PTransportChannel::SetFastConnect(bool on) {
  if (fast_connect_ && !on) {
    remote_candidates_.erase(std::remove_if(remote_candidates_.begin(), remote_candidates_.end(),
                                            [](const RemoteCandidateRecord &r) {
                                              return r.candidate.password() == kFastConnectMarker;
                                            }),
                             remote_candidates_.end());
    if (writable() && best_connection_ &&
        best_connection_->remote_candidate().password() == kFastConnectMarker)
      writable_reached_ = false;
    const std::vector<Connection *> connections = connections_;
    for (Connection *connection : connections) {
      if (connection->remote_candidate().password() == kFastConnectMarker)
        connection->Destroy();
    }
  }
  fast_connect_ = on;
}

void P2PTransportChannel::Reset() {
  allocator_sessions_.clear();
  ports_.clear();
  connections_.clear();
  best_connection_ = nullptr;
  remote_candidates_.clear();
  SetReadable(false);
  SetWritable(false);
  waiting_for_allocation_ = false;
  all_ports_requested_ = false;
  sort_pending_ = false;
  writable_reached_ = false;
  timeout_reported_ = true;
  if (transport_ && transport_->connect_requested())
    RequestAllocation();
  worker_thread_->Clear(this);
  worker_thread_->Post(this, MSG_PING);
}

void P2PTransportChannel::OnMessage(talk_base::Message *message) {
  switch (message->message_id) {
  case MSG_SORT:
    RankConnections();
    break;
  case MSG_PING:
    PingTick();
    break;
  case MSG_REQUEST_ALLOCATION:
    RequestAllocation();
    break;
  default:
    break;
  }
}

void P2PTransportChannel::RequestSort() {
  if (sort_pending_)
    return;
  worker_thread_->Post(this, MSG_SORT);
  sort_pending_ = true;
}

int P2PTransportChannel::ComparePreferences(const Connection *a, const Connection *b) {
  const double pa =
      static_cast<float>(a->LocalCandidate().preference() * a->remote_candidate().preference());
  const double pb =
      static_cast<float>(b->LocalCandidate().preference() * b->remote_candidate().preference());
  if (pa > pb)
    return 1;
  if (pb > pa)
    return -1;
  const uint32_t ga = a->remote_candidate().generation() + a->port()->generation();
  const uint32_t gb = b->remote_candidate().generation() + b->port()->generation();
  return static_cast<int32_t>(ga - gb);
}

bool P2PTransportChannel::ConnectionOrder(const Connection *a, const Connection *b) {
  if (a->write_state() != b->write_state())
    return a->write_state() < b->write_state();
  const int c = ComparePreferences(a, b);
  if (c != 0)
    return c > 0;
  return a->rtt() < b->rtt();
}

void P2PTransportChannel::UpdateConnectionStates() {
  const uint32_t now = talk_base::Time();
  // A state change only posts a ranking, so the list stays as it is while we walk it.
  const std::vector<Connection *> connections = connections_;
  for (Connection *connection : connections)
    connection->UpdateState(now);
}

void P2PTransportChannel::RankConnections() {
  UpdateConnectionStates();
  sort_pending_ = false;
  std::set<talk_base::Network *> networks;
  for (Connection *connection : connections_)
    networks.insert(connection->port()->network());
  std::stable_sort(connections_.begin(), connections_.end(), ConnectionOrder);
  SwitchBestConnection();
  PruneConnections(networks);

  size_t writable_count = 0;
  size_t connecting_count = 0;
  for (Connection *connection : connections_) {
    if (connection->write_state() == Connection::STATE_WRITABLE)
      ++writable_count;
    else if (connection->write_state() == Connection::STATE_WRITE_CONNECT)
      ++connecting_count;
  }
  if (writable_count > 0)
    EnterWritable();
  else if (connecting_count > 0)
    EnterConnecting();
  else
    EnterAllTimedOut();
  UpdateReadable();
}

void P2PTransportChannel::SwitchBestConnection() {
  Connection *top = connections_.empty() ? nullptr : connections_.front();
  if (top == best_connection_)
    return;
  bool change = !best_connection_ || !top;
  if (!change) {
    if (best_connection_->write_state() != top->write_state()) {
      change = best_connection_->write_state() > top->write_state();
    } else {
      const int c = ComparePreferences(best_connection_, top);
      if (c != 0)
        change = c < 0;
      else
        change = static_cast<double>(top->rtt()) <=
                 static_cast<double>(best_connection_->rtt()) + kRttMarginMs;
    }
  }
  if (!change)
    return;
  best_connection_ = top;
  if (top)
    SignalBestConnectionChanged(this, top->writable(), top->LocalCandidate(),
                                top->remote_candidate());
}

void P2PTransportChannel::PruneConnections(const std::set<talk_base::Network *> &networks) {
  for (talk_base::Network *network : networks) {
    Connection *leading = nullptr;
    if (best_connection_ && best_connection_->port()->network() == network) {
      leading = best_connection_;
    } else {
      for (Connection *connection : connections_) {
        if (connection->port()->network() == network) {
          leading = connection;
          break;
        }
      }
    }
    if (!leading || !leading->writable())
      continue;
    for (Connection *connection : connections_) {
      if (connection != leading && connection->port()->network() == network &&
          ComparePreferences(leading, connection) >= 0)
        connection->Prune();
    }
  }
}

void P2PTransportChannel::EnterWritable() {
  if (!writable()) {
    for (const auto &session : allocator_sessions_) {
      if (session->IsGettingAllPorts())
        session->StopGetAllPorts();
    }
    worker_thread_->Clear(this, MSG_REQUEST_ALLOCATION);
  }
  writable_reached_ = true;
  timeout_reported_ = false;
  SetWritable(true);
}

void P2PTransportChannel::EnterConnecting() {
  if (writable_reached_) {
    writable_reached_ = false;
    RequestAllocation();
  }
  timeout_reported_ = false;
  SetWritable(false);
}

void P2PTransportChannel::EnterAllTimedOut() {
  if (!timeout_reported_)
    RequestAllocation();
  writable_reached_ = false;
  timeout_reported_ = true;
  SetWritable(false);
}

void P2PTransportChannel::UpdateReadable() {
  bool readable = false;
  for (Connection *connection : connections_)
    readable = readable || connection->readable();
  SetReadable(readable);
}

void P2PTransportChannel::PingTick() {
  UpdateConnectionStates();
  if (Connection *connection = PickConnectionToPing())
    connection->Ping(talk_base::Time());
  worker_thread_->PostDelayed(writable() ? kWritablePingDelayMs : kUnwritablePingDelayMs, this,
                              MSG_PING);
}

bool P2PTransportChannel::IsPingable(const Connection *connection) const {
  if (!connection->connected())
    return false;
  if (writable())
    return connection->write_state() != Connection::STATE_WRITE_TIMEOUT;
  return !(connection->write_state() == Connection::STATE_WRITE_TIMEOUT &&
           connection->read_state() == Connection::STATE_READ_TIMEOUT);
}

Connection *P2PTransportChannel::PickConnectionToPing() const {
  const uint32_t now = talk_base::Time();
  if (best_connection_ && best_connection_->writable() &&
      (!best_connection_->ever_pinged() ||
       talk_base::TimeDiff(now, best_connection_->last_ping_sent() +
                                    kBestConnectionPingIntervalMs) >= 0))
    return best_connection_;
  // Never pinged comes first; otherwise the oldest ping, compared across the clock's wrap.
  Connection *oldest = nullptr;
  for (Connection *connection : connections_) {
    if (!IsPingable(connection))
      continue;
    if (!oldest) {
      oldest = connection;
    } else if (oldest->ever_pinged() &&
               (!connection->ever_pinged() ||
                talk_base::TimeDiff(connection->last_ping_sent(), oldest->last_ping_sent()) < 0)) {
      oldest = connection;
    }
  }
  return oldest;
}

} // namespace cricket
