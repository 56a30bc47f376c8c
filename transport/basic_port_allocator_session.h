// Gathers the ports of one channel: one allocation sequence per network, each creating ports in
// timed phases, and reports ready ports and candidates of enabled protocols. Runs on the network
// thread that calls GetInitialPorts.
#ifndef TRANSPORT_BASIC_PORT_ALLOCATOR_SESSION_H_
#define TRANSPORT_BASIC_PORT_ALLOCATOR_SESSION_H_

#include <memory>
#include <string>
#include <vector>

#include "base/message_handler.h"
#include "base/thread.h"
#include "transport/basic_port_allocator.h"
#include "transport/port_configuration.h"

namespace cricket {

// Forward declared, as sequences and the session refer to each other.
class AllocationSequence;

// Owns its configurations, sequences and any port still in ports_ when it is destroyed. It must be
// deleted on the network thread.
class BasicPortAllocatorSession : public PortAllocatorSession, public talk_base::MessageHandler {
public:
  enum MessageId : uint32_t {
    MSG_CONFIG_START = 1,
    MSG_CONFIG_READY = 2,
    MSG_ALLOCATE = 3,
    MSG_SHAKE = 5,
  };
  // Pause between allocation passes while running.
  static constexpr int kAllocatePeriodMs = 250;
  static constexpr uint32_t kShakeMinDelayMs = 45000;
  // Used as a modulus, so the extra delay runs from 0 to 45000 ms inclusive.
  static constexpr uint32_t kShakeDelaySpreadMs = 45001;

  BasicPortAllocatorSession(BasicPortAllocator *allocator, const std::string &name);
  ~BasicPortAllocatorSession() override;

  void GetInitialPorts() override;
  void StartGetAllPorts() override;
  void StopGetAllPorts() override;
  bool IsGettingAllPorts() override { return running_; }
  void OnMessage(talk_base::Message *message) override;

  virtual BasicPortAllocator *GetAllocator() { return allocator_; }
  // An override must post MSG_CONFIG_READY to the session, with a new PortConfiguration or null;
  // that message is what starts allocation.
  virtual void GetPortConfigurations();

  const std::string &name() const { return name_; }
  talk_base::Thread *network_thread() const { return network_thread_; }
  // Null until GetInitialPorts, unless the allocator supplied one.
  talk_base::PacketSocketFactory *socket_factory() const { return socket_factory_; }
  size_t sequence_count() const { return sequences_.size(); }
  // In order of creation, including ports whose address is not ready yet.
  std::vector<Port *> ports() const;

  // From the sequences.
  void AddAllocatedPort(Port *port, AllocationSequence *sequence, float base_preference);
  void OnProtocolEnabled(AllocationSequence *sequence, TransportProtocol protocol);

private:
  // Ties a port to the sequence that made it, whose enabled protocols decide which candidates may
  // be reported. ready is set once, at the first address report.
  struct PortRecord {
    Port *port;
    AllocationSequence *sequence;
    bool ready;
  };

  void OnNetworksChanged();
  void OnAllocate();
  void DoAllocate();
  void OnShake();
  void PostShake();
  void OnAddressReady(Port *port);
  void OnPortDestroyed(Port *port);
  static bool HasProtocol(const Candidate &candidate, const AllocationSequence &sequence);
  static bool IsProtocol(const Candidate &candidate, TransportProtocol protocol);

  BasicPortAllocator *allocator_;
  std::string name_;
  talk_base::Thread *network_thread_ = nullptr;
  std::unique_ptr<talk_base::PacketSocketFactory> owned_socket_factory_;
  talk_base::PacketSocketFactory *socket_factory_;
  // Set after the first MSG_ALLOCATE; from then on a network change allocates directly.
  bool allocation_started_ = false;
  // Set by the first network report. Until then, allocation passes create nothing.
  bool network_manager_started_ = false;
  bool running_ = false;
  // Kept for the session's whole life, since sequences hold raw pointers into it.
  std::vector<std::unique_ptr<PortConfiguration>> configurations_;
  std::vector<std::unique_ptr<AllocationSequence>> sequences_;
  std::vector<PortRecord> ports_;
};

} // namespace cricket

#endif // TRANSPORT_BASIC_PORT_ALLOCATOR_SESSION_H_
