// The P2P channels of one peer transport by channel name: creates and destroys them, holds back
// local candidates until asked to connect, routes remote candidates and sends by name, and
// reports each channel's route. Runs on the peer transport's network thread.
#ifndef TRANSPORT_TRANSPORT_H_
#define TRANSPORT_TRANSPORT_H_

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "base/sigslot.h"
#include "base/thread.h"
#include "transport/candidate.h"
#include "transport/port_allocator.h"
#include "transport/transport_channel.h"

namespace cricket {

class Transport : public sigslot::has_slots {
public:
  // Socket options a channel passes to its ports.
  static constexpr int kReceiveBufferOption = 1;
  static constexpr int kSendBufferOption = 2;

  explicit Transport(PortAllocator *allocator);
  // Channels are destroyed by name before; the destructor deletes none.
  ~Transport() override;

  TransportChannelImpl *CreateChannel(const std::string &name, int receive_buffer, int send_buffer);
  void DestroyChannel(const std::string &name);
  void ConnectChannels(bool force);
  void AddRemoteCandidate(const Candidate &candidate);
  bool SendPacket(const std::string &name, const char *data, size_t size);
  // The screening rule for a remote candidate's address.
  virtual bool VerifyCandidate(const Candidate &candidate);

  bool connect_requested() const { return connect_requested_; }
  TransportChannelImpl *GetChannel(const std::string &name) const;

  sigslot::signal1<const std::vector<Candidate> &> SignalCandidatesReady;
  sigslot::signal4<const std::string &, bool, const Candidate &, const Candidate &>
      SignalChannelWritableChanged;
  sigslot::signal4<const std::string &, bool, const Candidate &, const Candidate &>
      SignalChannelRouteChanged;

private:
  void OnChannelReadableChanged(TransportChannel *channel);
  void OnChannelWritableChanged(TransportChannel *channel);
  void OnChannelAllocationRequested(const std::string &name);
  void OnChannelCandidateReady(TransportChannelImpl *channel, const Candidate &candidate);
  void OnChannelBestConnectionChanged(TransportChannel *channel, bool writable,
                                      const Candidate &local, const Candidate &remote);

  talk_base::Thread *worker_thread_;
  PortAllocator *allocator_;
  bool connect_requested_ = false;
  std::map<std::string, TransportChannelImpl *> channels_;
  std::vector<Candidate> pending_candidates_;
  bool allow_local_addresses_ = false;
};

} // namespace cricket

#endif // TRANSPORT_TRANSPORT_H_
