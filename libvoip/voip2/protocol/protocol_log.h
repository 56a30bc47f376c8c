// Refused signalling: messages a reader dropped for a wrong sender and messages a writer could not
// encode. Each refusal prints one line to standard error and is counted. Any thread.
#ifndef LIBVOIP_VOIP2_PROTOCOL_PROTOCOL_LOG_H_
#define LIBVOIP_VOIP2_PROTOCOL_PROTOCOL_LOG_H_

#include <cstdint>
#include <string>

namespace voip2 {

void LogProtocolRefusal(const std::string &what);
// Refusals since the process started.
uint64_t ProtocolRefusalCount();

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_PROTOCOL_LOG_H_
