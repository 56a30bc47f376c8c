// Decodes incoming call signalling of every transport into ProtocolReaderResult records. Keeps no
// state between calls; runs on "voip.w".
#ifndef LIBVOIP_VOIP2_PROTOCOL_PROTOCOL_READER_H_
#define LIBVOIP_VOIP2_PROTOCOL_PROTOCOL_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "libvoip/voip2/protocol/message_kinds.h"
#include "libvoip/voip2/protocol/protocol_reader_result.h"

namespace voip2 {

class ProtocolReader {
public:
  // Appends the decoded messages to `results`. `from` is the sender that the messenger names (empty
  // on the page path): a call message of another peer is refused and logged, since any contact
  // could otherwise act on someone else's call. Configuration replies are exempt; for a Brel
  // configuration reply `from` is the telephone-gateway target. `sefa_session` receives the
  // event-stream session of a Sefa event reply; `refused_for_sender`, when given, the number of
  // messages refused for their sender.
  static bool Read(int32_t account_type, int32_t incoming_kind, const uint8_t *data, size_t length,
                   const std::string &from, std::vector<ProtocolReaderResult> *results,
                   std::string *sefa_session, size_t *refused_for_sender = nullptr);

  // A call-settings block as an incoming invite (kind 1 with the call-settings flag).
  static bool ReadCallSettings(const uint8_t *data, size_t length, ProtocolReaderResult *result);
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_PROTOCOL_READER_H_
