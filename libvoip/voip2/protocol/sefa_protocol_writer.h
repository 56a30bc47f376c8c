// Writes call signalling as the query texts of the messenger's web API (account type 0). Group
// chats (peer ids containing "@chat.gorsa") get their own subtypes and no session text. Lives on
// "voip.w".
#ifndef LIBVOIP_VOIP2_PROTOCOL_SEFA_PROTOCOL_WRITER_H_
#define LIBVOIP_VOIP2_PROTOCOL_SEFA_PROTOCOL_WRITER_H_

#include "libvoip/voip2/protocol/protocol_writer.h"
#include "libvoip/voip2/protocol/query_text.h"

namespace voip2 {

class SefaProtocolWriter : public ProtocolWriter {
public:
  SefaProtocolWriter(VoipConnectionInt *sink, const std::string &account)
      : ProtocolWriter(sink, account) {}

  void WriteIceConfigRequest(const std::string &peer, const im::SessionGuid &session,
                             bool pstn) override;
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
  // "signalling_json", "subtype", "t" and "version"; with a session also "guidSession".
  static QueryParameters CallParameters(const std::string &peer, const im::SessionGuid *session,
                                        const std::string &signaling_data, const char *subtype);
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_SEFA_PROTOCOL_WRITER_H_
