// Writes call signalling as the JSON objects of the page's own transport (account type 2), every
// message of outgoing kind 30. Lives on "voip.w".
#ifndef LIBVOIP_VOIP2_PROTOCOL_NATIVE_PROTOCOL_WRITER_H_
#define LIBVOIP_VOIP2_PROTOCOL_NATIVE_PROTOCOL_WRITER_H_

#include <json/value.h>

#include "libvoip/voip2/protocol/protocol_writer.h"

namespace voip2 {

class NativeProtocolWriter : public ProtocolWriter {
public:
  NativeProtocolWriter(VoipConnectionInt *sink, const std::string &account)
      : ProtocolWriter(sink, account) {}

  void WriteIceConfigRequest(const std::string &peer, const im::SessionGuid &session,
                             bool pstn) override;
  // The allocation is not sent: the peer asks the service itself.
  void WriteInvite(const std::string &peer, const im::SessionGuid &session,
                   const std::string &signaling_data, const im::SessionAllocPrms &alloc,
                   bool video) override;
  void WriteDecline(const std::string &peer, const im::SessionGuid &session,
                    const std::string &signaling_data, bool busy) override;
  void WriteAccept(const std::string &peer, const im::SessionGuid &session,
                   const std::string &signaling_data, bool video) override;
  void WriteTransportMsg(const std::string &peer, const im::SessionGuid &session,
                         const std::string &signaling_data) override;

private:
  static Json::Value CallMessage(const char *type, const std::string &peer,
                                 const im::SessionGuid &session, const std::string &signaling_data);
  void Send(const std::string &peer, const im::SessionGuid &session, const Json::Value &message,
            bool final_message) const;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_NATIVE_PROTOCOL_WRITER_H_
