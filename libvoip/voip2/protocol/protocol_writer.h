// Writes a session's outgoing call signalling in the account's transport format and hands each
// finished message to the engine's sink. One per session; lives on "voip.w".
#ifndef LIBVOIP_VOIP2_PROTOCOL_PROTOCOL_WRITER_H_
#define LIBVOIP_VOIP2_PROTOCOL_PROTOCOL_WRITER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "libvoip/voip2/protocol/message_kinds.h"
#include "libvoip/voip2/protocol/session_alloc_prms.h"
#include "libvoip/voip2/protocol/session_guid.h"
#include "libvoip/voip2/protocol/voip_connection_int.h"

namespace voip2 {

class ProtocolWriter {
public:
  // None for an account type outside 0-3.
  static std::unique_ptr<ProtocolWriter> Create(int32_t account_type, VoipConnectionInt *sink,
                                                const std::string &account);

  virtual ~ProtocolWriter() = default;
  ProtocolWriter(const ProtocolWriter &) = delete;
  ProtocolWriter &operator=(const ProtocolWriter &) = delete;

  // Asks the service for ICE and relay servers, or for a telephone-gateway allocation.
  virtual void WriteIceConfigRequest(const std::string &peer, const im::SessionGuid &session,
                                     bool pstn) = 0;
  virtual void WriteInvite(const std::string &peer, const im::SessionGuid &session,
                           const std::string &signaling_data, const im::SessionAllocPrms &alloc,
                           bool video) = 0;
  virtual void WriteDecline(const std::string &peer, const im::SessionGuid &session,
                            const std::string &signaling_data, bool busy) = 0;
  virtual void WriteAccept(const std::string &peer, const im::SessionGuid &session,
                           const std::string &signaling_data, bool video) = 0;
  // Signalling data during a session (candidates, codecs and the like).
  virtual void WriteTransportMsg(const std::string &peer, const im::SessionGuid &session,
                                 const std::string &signaling_data) = 0;

protected:
  ProtocolWriter(VoipConnectionInt *sink, const std::string &account)
      : sink_(sink), account_(account) {}

  void Post(const std::string &peer, const im::SessionGuid &session, VoipOutgoingMsg kind,
            const std::string &bytes, bool final_message) const;

private:
  VoipConnectionInt *const sink_;
  const std::string account_;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_PROTOCOL_WRITER_H_
