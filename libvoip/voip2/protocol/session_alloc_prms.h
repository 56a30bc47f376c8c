// The relay allocation of a call session: the servers and credentials that the service assigned.
// A plain value, usable on any thread.
#ifndef LIBVOIP_VOIP2_PROTOCOL_SESSION_ALLOC_PRMS_H_
#define LIBVOIP_VOIP2_PROTOCOL_SESSION_ALLOC_PRMS_H_

#include <string>
#include <vector>

#include "libvoip/voip2/protocol/session_guid.h"

namespace im {

struct SessionAllocPrms {
  std::string target;                   // the telephone-gateway target of a PSTN allocation
  SessionGuid relay_id;                 // becomes the session identifier of an outgoing call
  std::vector<std::string> stun;        // host:port texts
  std::vector<std::string> udp_relays;  // host:port texts
  std::vector<std::string> tcp_relays;  // host:port texts
  std::vector<std::string> fourth_list; // only the Brel reply fills it
  std::string relay_username;
  std::string relay_credential;
};

} // namespace im

#endif // LIBVOIP_VOIP2_PROTOCOL_SESSION_ALLOC_PRMS_H_
