// Reads the little-endian packets of the Brel messenger (account type 1): configuration replies,
// invites and the other call packets. Pure function, "voip.w".
#ifndef LIBVOIP_VOIP2_PROTOCOL_BREL_PROTOCOL_READER_H_
#define LIBVOIP_VOIP2_PROTOCOL_BREL_PROTOCOL_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "libvoip/voip2/protocol/protocol_reader_result.h"

namespace voip2 {

// incoming_kind 10, 11 or 12; `from` becomes the telephone-gateway target of a configuration
// reply. Any shortfall, wrong constant or wrong part size gives false.
bool ReadBrelMessage(int32_t incoming_kind, const char *data, size_t length,
                     const std::string &from, ProtocolReaderResult *result);

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_BREL_PROTOCOL_READER_H_
