/*
 * Builds the requests a TURN port sends and turns each outcome into a call on the port or on one
 * of its entries. Prepare fills in the message, then a response, an error or a timeout ends the
 * transaction. Allocate and Refresh report to the port, while CreatePermission and ChannelBind
 * drive their entry, which schedules the next renewal. Outside Allocate, a stale nonce is handled
 * here: the fresh realm and nonce are stored in the port first, then the request is issued anew,
 * signed with them.
 */
#include "transport/turn_requests.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "transport/turn_entry.h"
#include "transport/turn_message.h"
#include "transport/turn_port.h"

namespace cricket {
namespace {

// Gives 0 when the response has no error code, which callers then treat as an ordinary failure
// rather than a stale nonce.
int ServerErrorCode(const StunMessage *response) {
  const StunErrorCodeAttribute *error = response->GetErrorCode();
  return error ? error->GetServerCode() : 0;
}

// Clamps before the cast: 0xFFFFFFFF becomes 2147483647. A plain cast would give -1, the value
// PlanRefresh receives when there was no LIFETIME.
int LifetimeSeconds(const StunUInt32Attribute *lifetime) {
  return static_cast<int>(std::min<uint32_t>(lifetime->value(), INT32_MAX));
}

} // namespace

TurnAllocateRequest::TurnAllocateRequest(TurnPort *port)
    : StunRequest(std::make_unique<TurnMessage>()), port_(port) {}

void TurnAllocateRequest::Prepare(StunMessage *message) {
  message->SetType(TURN_ALLOCATE_REQUEST);
  message->AddAttribute(
      std::make_unique<StunUInt32Attribute>(STUN_ATTR_REQUESTED_TRANSPORT, kTurnTransportUdp));
  // The first Allocate goes out unsigned, since the key depends on a realm that the server names
  // in its 401.
  if (!port_->key().empty())
    port_->AddRequestAuth(message);
}

void TurnAllocateRequest::OnResponse(StunMessage *response) {
  const StunAddressAttribute *mapped = response->GetAddress(STUN_ATTR_XOR_MAPPED_ADDRESS);
  const StunAddressAttribute *relayed = response->GetAddress(STUN_ATTR_XOR_RELAYED_ADDRESS);
  const StunUInt32Attribute *lifetime = response->GetUInt32(STUN_ATTR_LIFETIME);
  if (!mapped || !relayed || !lifetime)
    return;
  // The server granted the lifetime at some moment after the first send, so the elapsed time goes
  // along with it.
  port_->OnAllocateSuccess(relayed->address(), LifetimeSeconds(lifetime), ElapsedSinceFirstSend());
}

void TurnAllocateRequest::OnErrorResponse(StunMessage *response) {
  // No retry is made here: the port gets both the code and the whole message, which may hold the
  // realm and nonce.
  port_->OnAllocateError(ServerErrorCode(response), response);
}

void TurnAllocateRequest::OnTimeout() { port_->OnAllocateTimeout(); }

TurnRefreshRequest::TurnRefreshRequest(TurnPort *port, int lifetime)
    : StunRequest(std::make_unique<TurnMessage>()), port_(port), lifetime_(lifetime) {}

void TurnRefreshRequest::Prepare(StunMessage *message) {
  message->SetType(TURN_REFRESH_REQUEST);
  // Zero is sent as a real value, which in TURN asks the server to delete the allocation; only a
  // negative lifetime leaves the attribute out.
  if (lifetime_ >= 0)
    message->AddAttribute(std::make_unique<StunUInt32Attribute>(STUN_ATTR_LIFETIME,
                                                                static_cast<uint32_t>(lifetime_)));
  port_->AddRequestAuth(message);
}

void TurnRefreshRequest::OnResponse(StunMessage *response) {
  // Without LIFETIME the server renewed what it granted last.
  const StunUInt32Attribute *lifetime = response->GetUInt32(STUN_ATTR_LIFETIME);
  port_->PlanRefresh(lifetime ? LifetimeSeconds(lifetime) : -1, ElapsedSinceFirstSend());
}

void TurnRefreshRequest::OnErrorResponse(StunMessage *response) {
  // The new nonce must be taken before the next request is sent, because Prepare signs with what
  // the port holds.
  if (ServerErrorCode(response) == TURN_ERROR_STALE_NONCE && port_->TakeRealmAndNonce(response)) {
    port_->requests()->Send(new TurnRefreshRequest(port_, -1));
    return;
  }
  port_->OnRefreshFailed();
}

void TurnRefreshRequest::OnTimeout() { port_->OnRefreshFailed(); }

// The peer address is copied so that Prepare can still write it after the entry is gone. The entry
// must be non-null here.
TurnEntryRequest::TurnEntryRequest(TurnPort *port, TurnEntry *entry)
    : StunRequest(std::make_unique<TurnMessage>()), port_(port), entry_(entry),
      peer_(entry->address()) {
  entry_->SignalDestroyed.connect(this, &TurnEntryRequest::OnEntryDestroyed);
}

// The handlers of the derived requests test for this null and return without touching the entry.
void TurnEntryRequest::OnEntryDestroyed(TurnEntry *) { entry_ = nullptr; }

TurnCreatePermissionRequest::TurnCreatePermissionRequest(TurnPort *port, TurnEntry *entry)
    : TurnEntryRequest(port, entry) {}

void TurnCreatePermissionRequest::Prepare(StunMessage *message) {
  message->SetType(TURN_CREATE_PERMISSION_REQUEST);
  message->AddAttribute(
      std::make_unique<StunXorAddressAttribute>(STUN_ATTR_XOR_PEER_ADDRESS, peer_));
  port_->AddRequestAuth(message);
}

void TurnCreatePermissionRequest::OnResponse(StunMessage *) {
  if (!entry_)
    return;
  // Each outcome marks the running request as done before asking for another.
  entry_->OnPermissionRequestDone();
  // A bound channel keeps the permission alive itself; any other entry renews it in time.
  if (entry_->state() != TurnEntry::STATE_BOUND)
    entry_->SendCreatePermissionRequest(TurnPort::kPermissionRefreshMs);
}

// A permission refused or unanswered is asked for again at the next renewal, so one transient
// error does not end a long call.
void TurnCreatePermissionRequest::OnErrorResponse(StunMessage *response) {
  if (!entry_)
    return;
  entry_->OnPermissionRequestDone();
  if (ServerErrorCode(response) == TURN_ERROR_STALE_NONCE && port_->TakeRealmAndNonce(response))
    entry_->SendCreatePermissionRequest(0);
  else
    entry_->SendCreatePermissionRequest(TurnPort::kPermissionRefreshMs);
}

void TurnCreatePermissionRequest::OnTimeout() {
  if (!entry_)
    return;
  entry_->OnPermissionRequestDone();
  entry_->SendCreatePermissionRequest(TurnPort::kPermissionRefreshMs);
}

TurnChannelBindRequest::TurnChannelBindRequest(TurnPort *port, TurnEntry *entry)
    : TurnEntryRequest(port, entry), channel_(entry->channel()) {}

void TurnChannelBindRequest::Prepare(StunMessage *message) {
  message->SetType(TURN_CHANNEL_BIND_REQUEST);
  // The channel number fills the upper 16 bits and the lower 16 stay zero: 0x4000 becomes
  // 0x40000000. Widening before the shift keeps it in unsigned arithmetic.
  message->AddAttribute(std::make_unique<StunUInt32Attribute>(
      STUN_ATTR_CHANNEL_NUMBER, static_cast<uint32_t>(channel_) << 16));
  message->AddAttribute(
      std::make_unique<StunXorAddressAttribute>(STUN_ATTR_XOR_PEER_ADDRESS, peer_));
  port_->AddRequestAuth(message);
}

void TurnChannelBindRequest::OnResponse(StunMessage *) {
  if (!entry_)
    return;
  // From here on a permission response no longer schedules a permission renewal; the repeated bind
  // takes over that duty.
  entry_->set_state(TurnEntry::STATE_BOUND);
  entry_->SendChannelBindRequest(TurnPort::kChannelRebindMs);
}

void TurnChannelBindRequest::OnErrorResponse(StunMessage *response) {
  if (!entry_)
    return;
  if (ServerErrorCode(response) == TURN_ERROR_STALE_NONCE && port_->TakeRealmAndNonce(response))
    entry_->SendChannelBindRequest(0);
  else
    entry_->OnChannelBindFailed();
}

// Silence counts the same as a refusal.
void TurnChannelBindRequest::OnTimeout() {
  if (entry_)
    entry_->OnChannelBindFailed();
}

} // namespace cricket
