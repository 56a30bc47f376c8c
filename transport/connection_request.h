// A connectivity check of one connection: a binding request sent once and forgotten after 5 s.
// Runs on the connection's thread.
#ifndef TRANSPORT_CONNECTION_REQUEST_H_
#define TRANSPORT_CONNECTION_REQUEST_H_

#include "transport/stun_request.h"

namespace cricket {

class Connection;

class ConnectionRequest : public StunRequest {
public:
  static constexpr int kForgetAfterMs = 5000;

  explicit ConnectionRequest(Connection *connection);

  void Prepare(StunMessage *message) override;
  void OnResponse(StunMessage *response) override;
  void OnErrorResponse(StunMessage *response) override;
  void OnTimeout() override {}
  int GetNextDelay() override;

private:
  Connection *connection_;
};

} // namespace cricket

#endif // TRANSPORT_CONNECTION_REQUEST_H_
