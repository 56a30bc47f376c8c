// Writes call signalling as the big-endian TLV messages of the Trelo messenger (account type 3);
// its configuration requests are query texts. Lives on "voip.w".
#ifndef LIBVOIP_VOIP2_PROTOCOL_TRELO_PROTOCOL_WRITER_H_
#define LIBVOIP_VOIP2_PROTOCOL_TRELO_PROTOCOL_WRITER_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "libvoip/voip2/protocol/protocol_writer.h"

namespace voip2 {

class TreloProtocolWriter : public ProtocolWriter {
public:
  TreloProtocolWriter(VoipConnectionInt *sink, const std::string &account)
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
  using Tlvs = std::vector<std::pair<uint16_t, std::string>>;

  // Sends nothing, and logs it, when the peer id or a value is too long for its length field.
  void Send(const std::string &peer, const im::SessionGuid &session, bool video_capability,
            uint32_t message_kind, const Tlvs &tlvs, bool final_message);
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_TRELO_PROTOCOL_WRITER_H_
