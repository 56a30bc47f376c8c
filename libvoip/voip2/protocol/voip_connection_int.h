// The protocol writers' way into the engine: every outgoing signalling message they produce.
// Called on "voip.w".
#ifndef LIBVOIP_VOIP2_PROTOCOL_VOIP_CONNECTION_INT_H_
#define LIBVOIP_VOIP2_PROTOCOL_VOIP_CONNECTION_INT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "libvoip/voip2/protocol/message_kinds.h"

namespace voip2 {

class VoipConnectionInt {
public:
  // account_id: the writer's own account; peer_id and session_id (16 bytes) key the message's
  // group in the outgoing queue; flush drops what the group still waits to send.
  virtual void PostVoipMsg(const std::string &account_id, const std::string &peer_id,
                           const std::string &session_id, VoipOutgoingMsg kind, const uint8_t *data,
                           size_t length, bool flush) = 0;

protected:
  virtual ~VoipConnectionInt() = default;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_VOIP_CONNECTION_INT_H_
