// The sink of outgoing call signalling that the plugin host implements; called on "voip.s".
#ifndef LIBVOIP_VOIP2_VOIP_CONNECTION_H_
#define LIBVOIP_VOIP2_VOIP_CONNECTION_H_

#include "libvoip/voip2/voip_types.h"

namespace voip2 {

class VoipConnection {
public:
  // account_id: the own account under which the message was written (the message's sender); the
  // peer is named inside the message. message_index is 0 when no delivery result is wanted,
  // otherwise the host answers with Voip2::SetMessageResult.
  virtual void SendVoipMsg(const char *account_id, VoipOutgoingMsg kind, const char *data,
                           unsigned length, unsigned message_index) = 0;

protected:
  virtual ~VoipConnection() = default;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_VOIP_CONNECTION_H_
