/*
 * Carries one binding request to the STUN server and, in keep-alive mode, arranges its successor.
 * A response, an error and a timeout all end in Retry, which can queue a new request with the same
 * port and server, so one follows another.
 */
#include "transport/stun_port_binding_request.h"

#include "base/time_utils.h"
#include "transport/stun_port.h"

namespace cricket {

StunPortBindingRequest::StunPortBindingRequest(StunPort *port, bool keep_alive,
                                               const talk_base::SocketAddress &server_address)
    : port_(port), keep_alive_(keep_alive), server_address_(server_address),
      start_time_(talk_base::Time()) {}

void StunPortBindingRequest::Prepare(StunMessage *message) {
  message->SetType(STUN_BINDING_REQUEST);
}

void StunPortBindingRequest::OnResponse(StunMessage *response) {
  const StunAddressAttribute *mapped = response->GetAddress(STUN_ATTR_MAPPED_ADDRESS);
  // Without an IPv4 address nothing is added to the port, but the keep-alive goes on.
  if (mapped && mapped->family() == kStunAddressFamilyIPv4)
    port_->AddAddress(mapped->address(), kUdpProtocolName, true);
  // After a response the binding is renewed however old this request is.
  Retry(kKeepAliveDelayMs, false);
}

void StunPortBindingRequest::OnErrorResponse(StunMessage *) {
  port_->SignalAddressError(port_);
  Retry(kKeepAliveDelayMs, true);
}

void StunPortBindingRequest::OnTimeout() {
  port_->SignalAddressError(port_);
  Retry(kRetryDelayMs, true);
}

void StunPortBindingRequest::Retry(int delay_ms, bool check_window) {
  if (!keep_alive_)
    return;
  if (check_window && talk_base::TimeDiff(talk_base::Time(), start_time_) > kRetryWindowMs)
    return;
  port_->requests()->SendDelayed(new StunPortBindingRequest(port_, true, server_address_),
                                 delay_ms);
}

} // namespace cricket
