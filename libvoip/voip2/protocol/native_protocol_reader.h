// Reads the JSON call messages of the page's own transport (account type 2): one object, or an
// array of them. Pure functions, "voip.w".
#ifndef LIBVOIP_VOIP2_PROTOCOL_NATIVE_PROTOCOL_READER_H_
#define LIBVOIP_VOIP2_PROTOCOL_NATIVE_PROTOCOL_READER_H_

#include <json/value.h>

#include <cstddef>
#include <vector>

#include "libvoip/voip2/protocol/protocol_reader_result.h"

namespace voip2 {

// An unknown "type" with the required members gives kind -1, which the engine ignores.
bool ReadNativeMessage(const Json::Value &message, ProtocolReaderResult *result);

// Appends every message that decodes; for an array, true when it is not empty.
bool ReadNativeMessages(const char *data, size_t length,
                        std::vector<ProtocolReaderResult> *results);

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_NATIVE_PROTOCOL_READER_H_
