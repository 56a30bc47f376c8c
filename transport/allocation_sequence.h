// Creates the ports of one network in timed phases: UDP, STUN and TURN at once, TCP a second
// later, then the disguised TCP protocol. Network thread.
#ifndef TRANSPORT_ALLOCATION_SEQUENCE_H_
#define TRANSPORT_ALLOCATION_SEQUENCE_H_

#include <cstdint>
#include <vector>

#include "base/message_handler.h"
#include "transport/network.h"
#include "transport/port.h"
#include "transport/port_configuration.h"

namespace cricket {

class BasicPortAllocatorSession;

class AllocationSequence : public talk_base::MessageHandler {
public:
  static constexpr uint32_t kPhaseMessageId = 4;
  static constexpr int kPhaseDelayMs = 1000;
  static constexpr float kUdpPreference = 1.0f;
  static constexpr float kStunPreference = 0.9f;
  static constexpr float kTcpPreference = 0.8f;
  static constexpr float kTurnPreference = 0.5f;

  // Runs the first step at once.
  AllocationSequence(BasicPortAllocatorSession *session, talk_base::Network *network,
                     PortConfiguration *config, uint32_t flags);
  ~AllocationSequence() override;

  void OnMessage(talk_base::Message *message) override;
  void Start();
  void Stop();

  talk_base::Network *network() const { return network_; }
  uint32_t ip() const { return ip_; }
  PortConfiguration *config() const { return config_; }
  bool ProtocolEnabled(TransportProtocol protocol) const;

private:
  enum Phase { PHASE_UDP, PHASE_TURN, PHASE_RELAY, PHASE_TCP, PHASE_SSLTCP, PHASE_COUNT };

  void RunStep();
  void EnableProtocol(TransportProtocol protocol);
  void CreateUDPPorts();
  void CreateTCPPorts();
  void CreateTurnPorts();

  BasicPortAllocatorSession *session_;
  talk_base::Network *network_;
  uint32_t ip_;
  PortConfiguration *config_;
  bool running_ = false;
  int step_ = 0;
  int final_step_ = 0;
  int step_of_phase_[PHASE_COUNT] = {0, 0, 1, 1, 2};
  uint32_t flags_;
  std::vector<TransportProtocol> protocols_;
};

} // namespace cricket

#endif // TRANSPORT_ALLOCATION_SEQUENCE_H_
