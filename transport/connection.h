// One local port paired with one remote candidate: carries the connectivity checks, tracks
// whether the path is readable and writable, estimates the round trip and passes payload both
// ways. Owned by its port; runs on the port's thread and deletes itself through a posted message.
#ifndef TRANSPORT_CONNECTION_H_
#define TRANSPORT_CONNECTION_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/message_handler.h"
#include "base/sigslot.h"
#include "transport/candidate.h"
#include "transport/stun_request_manager.h"

namespace cricket {

class ConnectionRequest;
class Port;

class Connection : public talk_base::MessageHandler, public sigslot::has_slots {
public:
  enum ReadState { STATE_READABLE = 0, STATE_READ_TIMEOUT = 1 };
  enum WriteState { STATE_WRITABLE = 0, STATE_WRITE_CONNECT = 1, STATE_WRITE_TIMEOUT = 2 };

  static constexpr uint32_t kDestroyMessageId = 1;
  static constexpr uint32_t kInitialRttMs = 3000;
  static constexpr uint32_t kMinRttEstimateMs = 100;
  static constexpr uint32_t kMaxRttEstimateMs = 3000;
  static constexpr uint32_t kReadTimeoutMs = 30000;
  static constexpr size_t kPingsBeforeUnwritable = 5;
  static constexpr uint32_t kUnwritableAfterMs = 5000;
  static constexpr uint32_t kWriteTimeoutMs = 15000;

  Connection(Port *port, size_t local_candidate_index, const Candidate &remote_candidate);
  ~Connection() override;

  // The deferred deletion.
  void OnMessage(talk_base::Message *message) override;

  // The port's candidate at the index, or an empty candidate.
  virtual const Candidate &LocalCandidate() const;
  virtual int Send(const void *data, size_t size) = 0;
  virtual int GetError() = 0;

  Port *port() const { return port_; }
  const Candidate &remote_candidate() const { return remote_candidate_; }
  ReadState read_state() const { return read_state_; }
  WriteState write_state() const { return write_state_; }
  bool readable() const { return read_state_ == STATE_READABLE; }
  bool writable() const { return write_state_ == STATE_WRITABLE; }
  bool connected() const { return connected_; }
  bool pruned() const { return pruned_; }
  uint32_t rtt() const { return rtt_; }
  uint32_t last_ping_sent() const { return last_ping_sent_; }
  bool ever_pinged() const { return ever_pinged_; }
  uint32_t last_ping_received() const { return last_ping_received_; }
  size_t unanswered_pings() const { return pings_since_last_response_.size(); }

  void Ping(uint32_t now);
  void UpdateState(uint32_t now);
  void Prune();
  void Destroy();
  void ReceivedPing();
  void SetConnected(bool connected) { connected_ = connected; }
  void SetWriteState(WriteState state);
  // The address stays: the port's map is keyed by it.
  void ReplaceRemoteCandidate(const Candidate &candidate) { remote_candidate_ = candidate; }

  // A packet from the remote candidate's address.
  void OnReadPacket(const char *data, size_t size);

  void OnConnectionRequestResponse(ConnectionRequest *request, StunMessage *response);
  void OnConnectionRequestErrorResponse(ConnectionRequest *request, StunMessage *response);

  sigslot::signal1<Connection *> SignalStateChange;
  sigslot::signal1<Connection *> SignalDestroyed;
  sigslot::signal3<Connection *, const char *, size_t> SignalReadPacket;

protected:
  void SetReadState(ReadState state);

private:
  void CheckTimeout();
  void OnSendStunPacket(const void *data, size_t size, StunRequest *request);

  Port *port_;
  size_t local_candidate_index_;
  Candidate remote_candidate_;
  ReadState read_state_ = STATE_READ_TIMEOUT;
  WriteState write_state_ = STATE_WRITE_CONNECT;
  bool connected_ = true;
  bool pruned_ = false;
  StunRequestManager requests_;
  uint32_t rtt_ = kInitialRttMs;
  uint32_t last_ping_sent_ = 0;
  bool ever_pinged_ = false;
  uint32_t last_ping_received_ = 0;
  std::vector<uint32_t> pings_since_last_response_;
  bool destroy_posted_ = false;
};

} // namespace cricket

#endif // TRANSPORT_CONNECTION_H_
