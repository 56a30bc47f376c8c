// One named media path to the peer as its owner sees it: send, options, readable and writable
// flags and their signals; and the operations the owning transport drives. Network thread.
#ifndef TRANSPORT_TRANSPORT_CHANNEL_H_
#define TRANSPORT_TRANSPORT_CHANNEL_H_

#include <cstddef>
#include <string>

#include "base/sigslot.h"
#include "transport/candidate.h"

namespace cricket {

class P2PTransportChannel;
class Transport;

class TransportChannel : public sigslot::has_slots {
public:
  explicit TransportChannel(const std::string &name) : name_(name) {}
  ~TransportChannel() override = default;

  virtual int SendPacket(const char *data, size_t size) = 0;
  virtual int SetOption(int option, int value) = 0;
  virtual int GetError() = 0;
  virtual void SetFastConnect(bool) {}
  virtual P2PTransportChannel *AsP2PChannel() { return nullptr; }

  const std::string &name() const { return name_; }
  bool readable() const { return readable_; }
  bool writable() const { return writable_; }

  sigslot::signal1<TransportChannel *> SignalReadableChanged;
  sigslot::signal1<TransportChannel *> SignalWritableChanged;
  sigslot::signal3<const std::string &, const char *, size_t> SignalPacketReceived;
  sigslot::signal4<TransportChannel *, bool, const Candidate &, const Candidate &>
      SignalBestConnectionChanged;

protected:
  void SetReadable(bool readable) {
    if (readable_ == readable)
      return;
    readable_ = readable;
    SignalReadableChanged(this);
  }
  void SetWritable(bool writable) {
    if (writable_ == writable)
      return;
    writable_ = writable;
    SignalWritableChanged(this);
  }

private:
  std::string name_;
  bool readable_ = false;
  bool writable_ = false;
};

class TransportChannelImpl : public TransportChannel {
public:
  using TransportChannel::TransportChannel;

  virtual Transport *OwningTransport() = 0;
  virtual void Connect() = 0;
  virtual void Reset() = 0;
  virtual void ProceedWithAllocation() = 0;
  virtual void AddRemoteCandidate(const Candidate &candidate) = 0;

  sigslot::signal1<const std::string &> SignalAllocationRequested;
  sigslot::signal2<TransportChannelImpl *, const Candidate &> SignalNewLocalCandidate;
};

} // namespace cricket

#endif // TRANSPORT_TRANSPORT_CHANNEL_H_
