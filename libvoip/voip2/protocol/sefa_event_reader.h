// Reads the event-stream replies of the messenger's web API (account type 0, incoming kind 0) into
// call messages. Pure function, "voip.w".
#ifndef LIBVOIP_VOIP2_PROTOCOL_SEFA_EVENT_READER_H_
#define LIBVOIP_VOIP2_PROTOCOL_SEFA_EVENT_READER_H_

#include <cstddef>
#include <string>
#include <vector>

#include "libvoip/voip2/protocol/protocol_reader_result.h"

namespace voip2 {

// Appends the "webrtcMsg" events that decode, ordered by sequence number. True when the reply
// names its event-stream session ("aimsid" of "fetchBaseURL"), which goes to *sefa_session; the
// events count either way.
bool ReadSefaEvents(const char *data, size_t length, std::vector<ProtocolReaderResult> *results,
                    std::string *sefa_session);

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_SEFA_EVENT_READER_H_
