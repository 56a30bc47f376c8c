// The binding request a STUN port sends to its server; each answer or failure schedules the
// next one. Runs on the port's thread.
#ifndef TRANSPORT_STUN_PORT_BINDING_REQUEST_H_
#define TRANSPORT_STUN_PORT_BINDING_REQUEST_H_

#include <cstdint>

#include "base/socket_address.h"
#include "transport/stun_request.h"

namespace cricket {

class StunPort;

class StunPortBindingRequest : public StunRequest {
public:
  static constexpr int kKeepAliveDelayMs = 10000;
  static constexpr int kRetryDelayMs = 50;
  static constexpr int kRetryWindowMs = 50000;

  StunPortBindingRequest(StunPort *port, bool keep_alive,
                         const talk_base::SocketAddress &server_address);

  void Prepare(StunMessage *message) override;
  void OnResponse(StunMessage *response) override;
  void OnErrorResponse(StunMessage *response) override;
  void OnTimeout() override;

  const talk_base::SocketAddress &server_address() const { return server_address_; }

private:
  // A new request after `delay_ms` while this one is young enough.
  void Retry(int delay_ms, bool check_window);

  StunPort *port_;
  bool keep_alive_;
  talk_base::SocketAddress server_address_;
  uint32_t start_time_;
};

} // namespace cricket

#endif // TRANSPORT_STUN_PORT_BINDING_REQUEST_H_
