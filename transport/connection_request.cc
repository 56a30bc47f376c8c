/*
 * Fills in the binding request of a check and passes either kind of answer, along with the request
 * itself, to the connection, which keeps the state.
 */
#include "transport/connection_request.h"

#include <memory>

#include "transport/connection.h"
#include "transport/port.h"

namespace cricket {

ConnectionRequest::ConnectionRequest(Connection *connection) : connection_(connection) {}

void ConnectionRequest::Prepare(StunMessage *message) {
  message->SetType(STUN_BINDING_REQUEST);
  // The receiver's fragment comes first, then the sender's.
  message->AddAttribute(std::make_unique<StunByteStringAttribute>(
      STUN_ATTR_USERNAME,
      connection_->remote_candidate().username() + connection_->port()->username_fragment()));
}

void ConnectionRequest::OnResponse(StunMessage *response) {
  connection_->OnConnectionRequestResponse(this, response);
}

void ConnectionRequest::OnErrorResponse(StunMessage *response) {
  connection_->OnConnectionRequestErrorResponse(this, response);
}

// Raising the flag on the first call leaves no second send.
int ConnectionRequest::GetNextDelay() {
  timeout_ = true;
  return kForgetAfterMs;
}

} // namespace cricket
