// Reads the service's relay allocations: the JSON configuration reply of the Sefa and Trelo
// transports and the "ice_servers" entries of the native transport. Pure functions, "voip.w".
#ifndef LIBVOIP_VOIP2_PROTOCOL_ICE_CONFIG_READER_H_
#define LIBVOIP_VOIP2_PROTOCOL_ICE_CONFIG_READER_H_

#include <json/value.h>

#include <cstddef>

#include "libvoip/voip2/protocol/protocol_reader_result.h"

namespace voip2 {

// Kind 7 when the reply names the session that asked, else kind 0. False for a reply that is not
// status 200 or lacks one of its texts, or whose identifiers are not hexadecimal.
bool ReadIceConfigReply(const char *data, size_t length, ProtocolReaderResult *result);

// `ice_servers` is the member's value (null when the message has none). Fills the result's
// allocation with the session as relay identifier; false when relays came without credentials.
bool ReadIceServers(const Json::Value &ice_servers, ProtocolReaderResult *result);

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_ICE_CONFIG_READER_H_
