// The credentials of the telephone gateway's two built-in candidates: deployment settings that
// must match the service's gateway; nothing is built in. A plain value.
#ifndef LIBVOIP_TRANSPORT_MANAGER_GATEWAY_CREDENTIALS_H_
#define LIBVOIP_TRANSPORT_MANAGER_GATEWAY_CREDENTIALS_H_

#include <string>

namespace voip {

struct GatewayCredentials {
  std::string rtp_username;
  std::string rtp_password;
  std::string rtcp_username;
  std::string rtcp_password;

  bool complete() const {
    return !rtp_username.empty() && !rtp_password.empty() && !rtcp_username.empty() &&
           !rtcp_password.empty();
  }
};

} // namespace voip

#endif // LIBVOIP_TRANSPORT_MANAGER_GATEWAY_CREDENTIALS_H_
