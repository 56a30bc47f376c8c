#include "transport/allocation_sequence.h"

#include <algorithm>

#include "transport/basic_port_allocator_session.h"
#include "transport/stun_port.h"
#include "transport/tcp_port.h"
#include "transport/turn_port.h"
#include "transport/udp_port.h"

namespace cricket {

AllocationSequence::AllocationSequence(BasicPortAllocatorSession *session,
                                       talk_base::Network *network, PortConfiguration *config,
                                       uint32_t flags)
    : session_(session), network_(network), ip_(network->ip), config_(config), flags_(flags) {
  final_step_ = *std::max_element(std::begin(step_of_phase_), std::end(step_of_phase_));
  RunStep();
}

AllocationSequence::~AllocationSequence() { session_->network_thread()->Clear(this); }

void AllocationSequence::Start() {
  running_ = true;
  session_->network_thread()->PostDelayed(kPhaseDelayMs, this, kPhaseMessageId);
}

void AllocationSequence::Stop() {
  running_ = false;
  session_->network_thread()->Clear(this, kPhaseMessageId);
}

void AllocationSequence::OnMessage(talk_base::Message *) { RunStep(); }

void AllocationSequence::RunStep() {
  for (int phase = 0; phase < PHASE_COUNT; ++phase) {
    if (step_of_phase_[phase] != step_)
      continue;
    switch (phase) {
    case PHASE_UDP:
      CreateUDPPorts();
      EnableProtocol(PROTO_UDP);
      break;
    case PHASE_TURN:
      CreateTurnPorts();
      break;
    case PHASE_RELAY:
      break;
    case PHASE_TCP:
      CreateTCPPorts();
      EnableProtocol(PROTO_TCP);
      break;
    case PHASE_SSLTCP:
      EnableProtocol(PROTO_SSLTCP);
      break;
    }
  }
  ++step_;
  if (running_ && step_ <= final_step_)
    session_->network_thread()->PostDelayed(kPhaseDelayMs, this, kPhaseMessageId);
}

bool AllocationSequence::ProtocolEnabled(TransportProtocol protocol) const {
  return std::find(protocols_.begin(), protocols_.end(), protocol) != protocols_.end();
}

void AllocationSequence::EnableProtocol(TransportProtocol protocol) {
  if (ProtocolEnabled(protocol))
    return;
  protocols_.push_back(protocol);
  session_->OnProtocolEnabled(this, protocol);
}

void AllocationSequence::CreateUDPPorts() {
  BasicPortAllocator *allocator = session_->GetAllocator();
  if (!(flags_ & PORTALLOCATOR_DISABLE_UDP)) {
    session_->AddAllocatedPort(UDPPort::Create(session_->network_thread(),
                                               session_->socket_factory(), network_, ip_,
                                               allocator->min_port(), allocator->max_port()),
                               this, kUdpPreference);
  }
  if (!(flags_ & PORTALLOCATOR_DISABLE_STUN) && config_ && !config_->stun_address.IsNil()) {
    session_->AddAllocatedPort(
        StunPort::Create(session_->network_thread(), session_->socket_factory(), network_, ip_,
                         allocator->min_port(), allocator->max_port(), config_->stun_address),
        this, kStunPreference);
  }
}

void AllocationSequence::CreateTCPPorts() {
  if (flags_ & PORTALLOCATOR_DISABLE_TCP)
    return;
  BasicPortAllocator *allocator = session_->GetAllocator();
  session_->AddAllocatedPort(TCPPort::Create(session_->network_thread(), session_->socket_factory(),
                                             network_, ip_, allocator->min_port(),
                                             allocator->max_port(), allocator->allow_tcp_listen()),
                             this, kTcpPreference);
}

void AllocationSequence::CreateTurnPorts() {
  if ((flags_ & PORTALLOCATOR_DISABLE_TURN) || !config_)
    return;
  BasicPortAllocator *allocator = session_->GetAllocator();
  for (const RelayServerConfig &relay : config_->relays) {
    session_->AddAllocatedPort(new TurnPort(session_->network_thread(), session_->socket_factory(),
                                            network_, ip_, allocator->min_port(),
                                            allocator->max_port(), relay.ports, relay.credentials),
                               this, kTurnPreference);
  }
}

} // namespace cricket
