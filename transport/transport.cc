#include "transport/transport.h"

#include "transport/connection.h"
#include "transport/p2p_transport_channel.h"

namespace cricket {

Transport::Transport(PortAllocator *allocator)
    : worker_thread_(talk_base::Thread::Current()), allocator_(allocator) {}

Transport::~Transport() = default;

TransportChannelImpl *Transport::GetChannel(const std::string &name) const {
  auto entry = channels_.find(name);
  return entry == channels_.end() ? nullptr : entry->second;
}

TransportChannelImpl *Transport::CreateChannel(const std::string &name, int receive_buffer,
                                               int send_buffer) {
  if (channels_.count(name))
    return nullptr;
  auto *channel = new P2PTransportChannel(name, this, allocator_);
  channel->SignalReadableChanged.connect(this, &Transport::OnChannelReadableChanged);
  channel->SignalWritableChanged.connect(this, &Transport::OnChannelWritableChanged);
  channel->SignalAllocationRequested.connect(this, &Transport::OnChannelAllocationRequested);
  channel->SignalNewLocalCandidate.connect(this, &Transport::OnChannelCandidateReady);
  channel->SignalBestConnectionChanged.connect(this, &Transport::OnChannelBestConnectionChanged);
  if (receive_buffer != 0)
    channel->SetOption(kReceiveBufferOption, receive_buffer);
  if (send_buffer != 0)
    channel->SetOption(kSendBufferOption, send_buffer);
  channels_[name] = channel;
  if (connect_requested_)
    channel->Connect();
  return channel;
}

void Transport::DestroyChannel(const std::string &name) {
  auto entry = channels_.find(name);
  if (entry == channels_.end())
    return;
  TransportChannelImpl *channel = entry->second;
  channels_.erase(entry);
  delete channel;
}

void Transport::ConnectChannels(bool force) {
  if ((connect_requested_ && !force) || channels_.empty())
    return;
  connect_requested_ = true;
  if (!pending_candidates_.empty()) {
    SignalCandidatesReady(pending_candidates_);
    pending_candidates_.clear();
  }
  for (auto &entry : channels_)
    entry.second->Connect();
}

void Transport::OnChannelCandidateReady(TransportChannelImpl *, const Candidate &candidate) {
  pending_candidates_.push_back(candidate);
  if (connect_requested_) {
    SignalCandidatesReady(pending_candidates_);
    pending_candidates_.clear();
  }
}

void Transport::OnChannelWritableChanged(TransportChannel *channel) {
  P2PTransportChannel *p2p = channel->AsP2PChannel();
  Connection *best = p2p ? p2p->best_connection() : nullptr;
  // A writable channel without a best connection reports empty candidates.
  if (channel->writable() && best)
    SignalChannelWritableChanged(channel->name(), true, best->LocalCandidate(),
                                 best->remote_candidate());
  else
    SignalChannelWritableChanged(channel->name(), channel->writable(), Candidate(), Candidate());
}

void Transport::OnChannelBestConnectionChanged(TransportChannel *channel, bool writable,
                                               const Candidate &local, const Candidate &remote) {
  SignalChannelRouteChanged(channel->name(), writable, local, remote);
}

void Transport::OnChannelReadableChanged(TransportChannel *) {}

void Transport::OnChannelAllocationRequested(const std::string &name) {
  if (TransportChannelImpl *channel = GetChannel(name))
    channel->ProceedWithAllocation();
}

void Transport::AddRemoteCandidate(const Candidate &candidate) {
  if (TransportChannelImpl *channel = GetChannel(candidate.name()))
    channel->AddRemoteCandidate(candidate);
}

bool Transport::SendPacket(const std::string &name, const char *data, size_t size) {
  TransportChannelImpl *channel = GetChannel(name);
  if (!channel || !channel->writable())
    return false;
  return channel->SendPacket(data, size) >= 0;
}

bool Transport::VerifyCandidate(const Candidate &candidate) {
  const talk_base::SocketAddress &address = candidate.address();
  if ((address.IsLocalIP() || address.IsLoopbackIP()) && !allow_local_addresses_)
    return false;
  if (address.ip() == 0)
    return false;
  if (address.port() >= 1024)
    return true;
  return (address.port() == 80 || address.port() == 443) && !address.IsPrivateIP();
}

} // namespace cricket
