/*
 * Tracks whether one local and remote candidate pair can be read from and written to. Pings, their
 * responses and incoming packets raise the two states, while UpdateState lowers them as time
 * passes. Both go through SetReadState and SetWriteState, which signal the change and then call
 * CheckTimeout. Once both directions have timed out, the connection posts itself a message and
 * deletes itself when it arrives, so holders of a pointer must listen to SignalDestroyed.
 */
#include "transport/connection.h"

#include <algorithm>
#include <memory>

#include "base/time_utils.h"
#include "transport/connection_request.h"
#include "transport/port.h"

namespace cricket {
namespace {

// `later` is at or after `earlier`, across the 32-bit wrap.
bool AtOrAfter(uint32_t later, uint32_t earlier) {
  // A signed difference keeps the order right when the counter wraps: a time shortly after 0 still
  // counts as later than one just below 2^32.
  return talk_base::TimeDiff(later, earlier) >= 0;
}

bool After(uint32_t later, uint32_t earlier) { return talk_base::TimeDiff(later, earlier) > 0; }

// Errors after which the write state is left alone, so later pings can still succeed.
bool IsTemporaryError(int code) {
  return code == 401 || code == 420 || code == STUN_ERROR_STALE_CREDENTIALS ||
         code == STUN_ERROR_SERVER_ERROR;
}

} // namespace

Connection::Connection(Port *port, size_t local_candidate_index, const Candidate &remote_candidate)
    : port_(port), local_candidate_index_(local_candidate_index),
      remote_candidate_(remote_candidate), requests_(port->thread()) {
  requests_.SignalSendPacket.connect(this, &Connection::OnSendStunPacket);
}

Connection::~Connection() = default;

const Candidate &Connection::LocalCandidate() const {
  // Returned by reference, so it must be static to outlive the call.
  static const Candidate kEmpty;
  const std::vector<Candidate> &candidates = port_->candidates();
  return local_candidate_index_ < candidates.size() ? candidates[local_candidate_index_] : kEmpty;
}

void Connection::SetReadState(ReadState state) {
  if (state == read_state_)
    return;
  read_state_ = state;
  SignalStateChange(this);
  CheckTimeout();
}

void Connection::SetWriteState(WriteState state) {
  if (state == write_state_)
    return;
  write_state_ = state;
  SignalStateChange(this);
  CheckTimeout();
}

void Connection::CheckTimeout() {
  if (read_state_ == STATE_READ_TIMEOUT && write_state_ == STATE_WRITE_TIMEOUT &&
      !destroy_posted_) {
    // Guards against a second post, which would delete the object twice. Deletion is posted
    // because callers up the stack are still using this object.
    destroy_posted_ = true;
    port_->thread()->Post(this, kDestroyMessageId);
  }
}

void Connection::OnMessage(talk_base::Message *) {
  // Signalled while the object is still whole, so listeners can drop their pointers to it.
  SignalDestroyed(this);
  delete this;
}

void Connection::Destroy() {
  // The second timeout makes CheckTimeout post the deletion, so the object remains valid when this
  // returns.
  SetReadState(STATE_READ_TIMEOUT);
  SetWriteState(STATE_WRITE_TIMEOUT);
}

void Connection::Prune() {
  if (pruned_)
    return;
  // Set first, because OnReadPacket checks it before reopening the write side. The read side is
  // untouched, so the connection lives on until that times out too.
  pruned_ = true;
  requests_.Clear();
  SetWriteState(STATE_WRITE_TIMEOUT);
}

void Connection::Ping(uint32_t now) {
  last_ping_sent_ = now;
  ever_pinged_ = true;
  pings_since_last_response_.push_back(now);
  requests_.Send(new ConnectionRequest(this));
}

void Connection::ReceivedPing() {
  last_ping_received_ = talk_base::Time();
  SetReadState(STATE_READABLE);
}

void Connection::UpdateState(uint32_t now) {
  // Twice the smoothed round trip, held between the two limits.
  const uint32_t rtt_estimate = std::max(kMinRttEstimateMs, std::min(kMaxRttEstimateMs, 2 * rtt_));

  if (read_state_ == STATE_READABLE && AtOrAfter(now, last_ping_received_ + kReadTimeoutMs))
    SetReadState(STATE_READ_TIMEOUT);

  const std::vector<uint32_t> &pings = pings_since_last_response_;
  // The size test comes first because it protects the index below. Losing writability takes both
  // enough unanswered pings and enough time since the oldest, so neither a burst nor a single lost
  // ping does it.
  if (write_state_ == STATE_WRITABLE && pings.size() >= kPingsBeforeUnwritable &&
      After(now, pings[kPingsBeforeUnwritable - 1] + rtt_estimate) &&
      After(now, pings[0] + kUnwritableAfterMs))
    SetWriteState(STATE_WRITE_CONNECT);

  // Tested after the step above, so one late call can go from writable through connecting to timed
  // out.
  if (write_state_ == STATE_WRITE_CONNECT && !pings.empty() &&
      After(now, pings[0] + kWriteTimeoutMs))
    SetWriteState(STATE_WRITE_TIMEOUT);
}

void Connection::OnSendStunPacket(const void *data, size_t size, StunRequest *) {
  port_->SendTo(data, size, remote_candidate_.address(), false);
}

void Connection::OnReadPacket(const char *data, size_t size) {
  std::unique_ptr<StunMessage> message;
  std::string remote_username;
  const talk_base::SocketAddress &sender = remote_candidate_.address();
  if (!port_->GetStunMessage(data, size, sender, &message, &remote_username)) {
    // Not STUN, so this is media data: it is dropped unless the connection is readable, and
    // otherwise passed on.
    if (!readable())
      return;
    SignalReadPacket(this, data, size);
    if (!pruned_ && write_state_ == STATE_WRITE_TIMEOUT)
      SetWriteState(STATE_WRITE_CONNECT);
    return;
  }
  // It was STUN, but there is no message left to handle here.
  if (!message)
    return;
  const bool request = message->type() == STUN_BINDING_REQUEST;
  // A request with the wrong username is answered with an error; a response with one is dropped,
  // as answering it makes no sense.
  if (remote_username != remote_candidate_.username()) {
    if (request)
      port_->SendBindingErrorResponse(message.get(), sender, STUN_ERROR_BAD_REQUEST,
                                      STUN_ERROR_REASON_BAD_REQUEST);
    return;
  }
  if (request) {
    port_->SendBindingResponse(message.get(), sender);
    // A request shows the peer is still trying, so a timed-out write side gets another chance
    // unless pruned.
    if (!pruned_ && write_state_ == STATE_WRITE_TIMEOUT)
      SetWriteState(STATE_WRITE_CONNECT);
  } else {
    requests_.CheckResponse(message.get());
  }
}

void Connection::OnConnectionRequestResponse(ConnectionRequest *request, StunMessage *) {
  const uint32_t rtt = static_cast<uint32_t>(std::max(0, request->Elapsed()));
  SetWriteState(STATE_WRITABLE);
  pings_since_last_response_.clear();
  // Weights the old value three to one: 100 with a new sample of 200 gives (300 + 200) / 4 = 125.
  rtt_ = (3 * rtt_ + rtt) / 4;
}

void Connection::OnConnectionRequestErrorResponse(ConnectionRequest *, StunMessage *response) {
  const StunErrorCodeAttribute *error = response->GetErrorCode();
  // A response without an error code counts as permanent and times out the write side.
  if (error && IsTemporaryError(error->GetPeerCode()))
    return;
  SetWriteState(STATE_WRITE_TIMEOUT);
}

} // namespace cricket
