/*
 * Gathers ports through a chain of messages on the network thread: GetInitialPorts posts
 * MSG_CONFIG_START, the configuration arrives with MSG_CONFIG_READY, and MSG_ALLOCATE leads to
 * DoAllocate, which makes the allocation sequences. Ports come back through AddAllocatedPort, and
 * a candidate is reported once its port is ready and its protocol enabled. Allocation needs both a
 * configuration pass and a network list, which may come in either order. GetInitialPorts has to
 * run first, since it sets the thread and the socket factory that later steps use.
 */
#include "transport/basic_port_allocator_session.h"

#include <algorithm>

#include "base/random.h"
#include "transport/allocation_sequence.h"
#include "transport/basic_packet_socket_factory.h"
#include "transport/connection.h"

namespace cricket {
namespace {

// Applied to the base preference of ports on mobile networks: 1.0 becomes 0.1 and 0.9 becomes
// 0.09.
constexpr float kMobilePreferenceFactor = 0.1f;

} // namespace

BasicPortAllocatorSession::BasicPortAllocatorSession(BasicPortAllocator *allocator,
                                                     const std::string &name)
    : PortAllocatorSession(allocator->flags()), allocator_(allocator), name_(name),
      socket_factory_(allocator->socket_factory()) {
  allocator_->network_manager()->SignalNetworksChanged.connect(
      this, &BasicPortAllocatorSession::OnNetworksChanged);
  allocator_->network_manager()->StartUpdating();
}

BasicPortAllocatorSession::~BasicPortAllocatorSession() {
  // Pending messages would otherwise be delivered to a deleted handler. The thread is null if
  // GetInitialPorts never ran.
  if (network_thread_)
    network_thread_->Clear(this);
  std::vector<PortRecord> ports;
  // Swapped out first, so that an OnPortDestroyed call during the deletes works on the empty
  // ports_ and not on the vector being walked.
  ports.swap(ports_);
  for (PortRecord &record : ports)
    delete record.port;
  configurations_.clear();
  sequences_.clear();
  // Goes last, after the ports and sequences that may have taken sockets from it.
  owned_socket_factory_.reset();
}

void BasicPortAllocatorSession::GetInitialPorts() {
  network_thread_ = talk_base::Thread::Current();
  if (!socket_factory_) {
    owned_socket_factory_ = std::make_unique<talk_base::BasicPacketSocketFactory>(network_thread_);
    socket_factory_ = owned_socket_factory_.get();
  }
  network_thread_->Post(this, MSG_CONFIG_START);
  if (flags() & PORTALLOCATOR_ENABLE_SHAKER)
    PostShake();
}

void BasicPortAllocatorSession::PostShake() {
  // Gives 45000 to 90000 ms: a random value of 45001 leaves remainder 0 and waits 45000, while
  // 45000 leaves itself and waits 90000.
  const uint32_t delay = kShakeMinDelayMs + talk_base::CreateRandomId() % kShakeDelaySpreadMs;
  network_thread_->PostDelayed(static_cast<int>(delay), this, MSG_SHAKE);
}

void BasicPortAllocatorSession::OnMessage(talk_base::Message *message) {
  switch (message->message_id) {
  case MSG_CONFIG_START:
    GetPortConfigurations();
    break;
  case MSG_CONFIG_READY:
    // The session takes ownership of the configuration here. Without one the chain still goes on,
    // and DoAllocate then leaves out STUN and relays.
    if (message->pdata)
      configurations_.emplace_back(static_cast<PortConfiguration *>(message->pdata));
    network_thread_->Post(this, MSG_ALLOCATE);
    break;
  case MSG_ALLOCATE:
    OnAllocate();
    break;
  case MSG_SHAKE:
    OnShake();
    break;
  }
}

void BasicPortAllocatorSession::GetPortConfigurations() {
  network_thread_->Post(
      this, MSG_CONFIG_READY,
      new PortConfiguration(allocator_->stun_address(), allocator_->relay_servers()));
}

void BasicPortAllocatorSession::OnAllocate() {
  // Before the first network report there is nothing to allocate on; OnNetworksChanged makes up
  // for it, because allocation_started_ is set below.
  if (network_manager_started_)
    DoAllocate();
  allocation_started_ = true;
  // Repeats the pass every 250 ms while running. When not running, the chain ends here and
  // StartGetAllPorts takes it up again.
  if (running_)
    network_thread_->PostDelayed(kAllocatePeriodMs, this, MSG_ALLOCATE);
}

void BasicPortAllocatorSession::OnNetworksChanged() {
  network_manager_started_ = true;
  if (allocation_started_)
    DoAllocate();
}

void BasicPortAllocatorSession::DoAllocate() {
  std::vector<talk_base::Network *> networks;
  allocator_->network_manager()->GetNetworks(&networks);
  for (talk_base::Network *network : networks) {
    // The newest configuration wins. Older ones stay in configurations_, because sequences keep
    // pointers to them.
    PortConfiguration *config = configurations_.empty() ? nullptr : configurations_.back().get();
    uint32_t sequence_flags = flags();
    if (!config || config->stun_address.IsNil())
      sequence_flags |= PORTALLOCATOR_DISABLE_STUN;
    if (!config || config->relays.empty())
      sequence_flags |= PORTALLOCATOR_DISABLE_RELAY | PORTALLOCATOR_DISABLE_TURN;
    // Subtracts what earlier sequences on the same network and address already cover, so repeated
    // passes add no duplicates. The address is compared too: a network whose IP has changed
    // matches nothing and gets a full new sequence.
    for (const auto &sequence : sequences_) {
      if ((sequence_flags & PORTALLOCATOR_DISABLE_ALL) == PORTALLOCATOR_DISABLE_ALL)
        break;
      if (sequence->network() != network || sequence->ip() != network->ip)
        continue;
      // Local UDP and TCP ports do not depend on the configuration, so one sequence per address is
      // enough for them.
      sequence_flags |= PORTALLOCATOR_DISABLE_UDP | PORTALLOCATOR_DISABLE_TCP;
      if (sequence->config() && config) {
        // STUN is skipped just for the same server; a new STUN address lets a further sequence
        // gather from it.
        if (sequence->config()->stun_address == config->stun_address)
          sequence_flags |= PORTALLOCATOR_DISABLE_STUN;
        if (!sequence->config()->relays.empty())
          sequence_flags |= PORTALLOCATOR_DISABLE_RELAY | PORTALLOCATOR_DISABLE_TURN;
      }
    }
    // Every kind is either disabled or covered, so a sequence would have no work.
    if ((sequence_flags & PORTALLOCATOR_DISABLE_ALL) == PORTALLOCATOR_DISABLE_ALL)
      continue;
    auto sequence = std::make_unique<AllocationSequence>(this, network, config, sequence_flags);
    if (running_)
      sequence->Start();
    sequences_.push_back(std::move(sequence));
  }
}

void BasicPortAllocatorSession::StartGetAllPorts() {
  running_ = true;
  // Resumes the chain if the first pass has already run; otherwise that pass sees running_ and
  // reposts itself.
  if (allocation_started_)
    network_thread_->PostDelayed(kAllocatePeriodMs, this, MSG_ALLOCATE);
  for (const auto &sequence : sequences_)
    sequence->Start();
  for (const PortRecord &record : ports_)
    record.port->Start();
}

void BasicPortAllocatorSession::StopGetAllPorts() {
  running_ = false;
  // Removes the allocation timer alone: the shaker, if enabled, keeps its schedule, and existing
  // ports stay.
  if (network_thread_)
    network_thread_->Clear(this, MSG_ALLOCATE);
  for (const auto &sequence : sequences_)
    sequence->Stop();
}

std::vector<Port *> BasicPortAllocatorSession::ports() const {
  std::vector<Port *> ports;
  for (const PortRecord &record : ports_)
    ports.push_back(record.port);
  return ports;
}

void BasicPortAllocatorSession::AddAllocatedPort(Port *port, AllocationSequence *sequence,
                                                 float base_preference) {
  if (!port)
    return;
  port->set_name(name_);
  const bool mobile = port->network() && port->network()->kind == talk_base::kNetworkKindMobile;
  port->set_preference(base_preference * (mobile ? kMobilePreferenceFactor : 1.0f));
  port->set_generation(generation());
  if (allocator_->proxy().type != talk_base::ProxyKind::None)
    port->set_proxy(allocator_->user_agent(), allocator_->proxy());
  // The record and both connections must exist before PrepareAddress, which can report the address
  // at once; OnAddressReady ignores a port it cannot find in ports_.
  ports_.push_back({port, sequence, false});
  port->SignalAddressReady.connect(this, &BasicPortAllocatorSession::OnAddressReady);
  port->SignalDestroyed.connect(this, &BasicPortAllocatorSession::OnPortDestroyed);
  port->PrepareAddress();
  if (running_)
    port->Start();
}

bool BasicPortAllocatorSession::IsProtocol(const Candidate &candidate, TransportProtocol protocol) {
  TransportProtocol parsed;
  // parsed has a value only after a successful parse, so the order of the two tests matters. An
  // unknown protocol name matches nothing.
  return ParseProtocolName(candidate.protocol(), &parsed) && parsed == protocol;
}

bool BasicPortAllocatorSession::HasProtocol(const Candidate &candidate,
                                            const AllocationSequence &sequence) {
  TransportProtocol parsed;
  return ParseProtocolName(candidate.protocol(), &parsed) && sequence.ProtocolEnabled(parsed);
}

void BasicPortAllocatorSession::OnAddressReady(Port *port) {
  auto record = std::find_if(ports_.begin(), ports_.end(),
                             [port](const PortRecord &r) { return r.port == port; });
  // A second report from the same port is ignored, so its candidates are not sent twice.
  if (record == ports_.end() || record->ready)
    return;
  record->ready = true;
  // Copied out before signalling, since a handler that changes ports_ would leave record dangling.
  AllocationSequence *sequence = record->sequence;
  SignalPortReady(this, port);
  std::vector<Candidate> candidates;
  for (const Candidate &candidate : port->candidates()) {
    // Candidates of protocols not yet enabled are held back here; OnProtocolEnabled sends them
    // later.
    if (HasProtocol(candidate, *sequence))
      candidates.push_back(candidate);
  }
  if (!candidates.empty())
    SignalCandidatesReady(this, candidates);
}

void BasicPortAllocatorSession::OnProtocolEnabled(AllocationSequence *sequence,
                                                  TransportProtocol protocol) {
  std::vector<Candidate> candidates;
  for (const PortRecord &record : ports_) {
    // Ports that are not ready are left to OnAddressReady, which by then finds the protocol
    // enabled.
    if (record.sequence != sequence || !record.ready)
      continue;
    for (const Candidate &candidate : record.port->candidates()) {
      if (IsProtocol(candidate, protocol))
        candidates.push_back(candidate);
    }
  }
  if (!candidates.empty())
    SignalCandidatesReady(this, candidates);
}

void BasicPortAllocatorSession::OnPortDestroyed(Port *port) {
  // Drops the record without deleting the port, which is already on its way out.
  ports_.erase(std::remove_if(ports_.begin(), ports_.end(),
                              [port](const PortRecord &r) { return r.port == port; }),
               ports_.end());
}

void BasicPortAllocatorSession::OnShake() {
  // Collected before any is destroyed, because Destroy signals state changes whose handlers could
  // alter the containers being walked.
  std::vector<Connection *> connections;
  size_t ready_ports = 0;
  for (const PortRecord &record : ports_) {
    if (!record.ready)
      continue;
    ++ready_ports;
    for (const auto &entry : record.port->connections())
      connections.push_back(entry.second);
  }
  for (Connection *connection : connections)
    connection->Destroy();
  // The shaker ends by itself once the session is stopped and has no ready port left.
  if (running_ || ready_ports > 0 || !connections.empty())
    PostShake();
}

} // namespace cricket
