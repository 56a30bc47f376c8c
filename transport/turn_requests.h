// The STUN transactions of a TURN port: Allocate, Refresh, CreatePermission and ChannelBind.
// Small classes that always travel together with the port; network thread.
#ifndef TRANSPORT_TURN_REQUESTS_H_
#define TRANSPORT_TURN_REQUESTS_H_

#include <cstdint>

#include "base/sigslot.h"
#include "base/socket_address.h"
#include "transport/stun_request.h"

namespace cricket {

class TurnEntry;
class TurnPort;

class TurnAllocateRequest : public StunRequest {
public:
  explicit TurnAllocateRequest(TurnPort *port);
  void Prepare(StunMessage *message) override;
  void OnResponse(StunMessage *response) override;
  void OnErrorResponse(StunMessage *response) override;
  void OnTimeout() override;

private:
  TurnPort *port_;
};

class TurnRefreshRequest : public StunRequest {
public:
  // A lifetime of -1 sends no LIFETIME.
  TurnRefreshRequest(TurnPort *port, int lifetime);
  void Prepare(StunMessage *message) override;
  void OnResponse(StunMessage *response) override;
  void OnErrorResponse(StunMessage *response) override;
  void OnTimeout() override;

private:
  TurnPort *port_;
  int lifetime_;
};

// The entry may go away while the request is out: it is then forgotten.
class TurnEntryRequest : public StunRequest, public sigslot::has_slots {
protected:
  TurnEntryRequest(TurnPort *port, TurnEntry *entry);
  void OnEntryDestroyed(TurnEntry *entry);

  TurnPort *port_;
  TurnEntry *entry_;
  talk_base::SocketAddress peer_;
};

class TurnCreatePermissionRequest : public TurnEntryRequest {
public:
  TurnCreatePermissionRequest(TurnPort *port, TurnEntry *entry);
  void Prepare(StunMessage *message) override;
  void OnResponse(StunMessage *response) override;
  void OnErrorResponse(StunMessage *response) override;
  void OnTimeout() override;
};

class TurnChannelBindRequest : public TurnEntryRequest {
public:
  TurnChannelBindRequest(TurnPort *port, TurnEntry *entry);
  void Prepare(StunMessage *message) override;
  void OnResponse(StunMessage *response) override;
  void OnErrorResponse(StunMessage *response) override;
  void OnTimeout() override;

private:
  uint16_t channel_;
};

} // namespace cricket

#endif // TRANSPORT_TURN_REQUESTS_H_
