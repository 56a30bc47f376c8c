// Reads the call messages of the Trelo messenger (account type 3, incoming kind 21), which the
// server delivers with the sender's user information in front. Pure function, "voip.w".
#ifndef LIBVOIP_VOIP2_PROTOCOL_TRELO_PROTOCOL_READER_H_
#define LIBVOIP_VOIP2_PROTOCOL_TRELO_PROTOCOL_READER_H_

#include <cstddef>

#include "libvoip/voip2/protocol/protocol_reader_result.h"

namespace voip2 {

bool ReadTreloCallMessage(const char *data, size_t length, ProtocolReaderResult *result);

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_TRELO_PROTOCOL_READER_H_
