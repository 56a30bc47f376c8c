// Parameters of a web request written as a form-encoded query text: names in byte order, values
// form-encoded, pairs joined by "&". Pure function, any thread.
#ifndef LIBVOIP_VOIP2_PROTOCOL_QUERY_TEXT_H_
#define LIBVOIP_VOIP2_PROTOCOL_QUERY_TEXT_H_

#include <map>
#include <string>

#include "libvoip/voip2/protocol/session_guid.h"

namespace voip2 {

using QueryParameters = std::map<std::string, std::string>;

std::string WriteQueryText(const QueryParameters &parameters);

// The configuration request of the web-API and Trelo transports: "guidSession" (for a session
// other than the zero value), "t" and "type".
std::string WriteIceConfigQuery(const std::string &peer, const im::SessionGuid &session, bool pstn);

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_QUERY_TEXT_H_
