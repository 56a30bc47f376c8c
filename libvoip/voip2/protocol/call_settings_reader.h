// Turns a compact call-settings block (members named by numbers, long texts given once in lists
// and referred to by index) into an incoming invite with ordinary signalling data. Pure function,
// "voip.w".
#ifndef LIBVOIP_VOIP2_PROTOCOL_CALL_SETTINGS_READER_H_
#define LIBVOIP_VOIP2_PROTOCOL_CALL_SETTINGS_READER_H_

#include <cstddef>

#include "libvoip/voip2/protocol/protocol_reader_result.h"

namespace voip2 {

// False for a block of another version or without caller, session, time-out or flags; malformed
// optional members are skipped.
bool ReadCallSettings(const char *data, size_t length, ProtocolReaderResult *result);

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_CALL_SETTINGS_READER_H_
