// Writes call signalling as the little-endian packets of the Brel messenger (account type 1).
// Lives on "voip.w".
#ifndef LIBVOIP_VOIP2_PROTOCOL_BREL_PROTOCOL_WRITER_H_
#define LIBVOIP_VOIP2_PROTOCOL_BREL_PROTOCOL_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "libvoip/voip2/protocol/protocol_writer.h"

namespace voip2 {

class BrelByteBuffer;

class BrelProtocolWriter : public ProtocolWriter {
public:
  BrelProtocolWriter(VoipConnectionInt *sink, const std::string &account)
      : ProtocolWriter(sink, account) {}

  void WriteIceConfigRequest(const std::string &peer, const im::SessionGuid &session,
                             bool pstn) override;
  void WriteInvite(const std::string &peer, const im::SessionGuid &session,
                   const std::string &signaling_data, const im::SessionAllocPrms &alloc,
                   bool video) override;
  // Carries no busy indication; not final, unlike the declines of the other transports.
  void WriteDecline(const std::string &peer, const im::SessionGuid &session,
                    const std::string &signaling_data, bool busy) override;
  void WriteAccept(const std::string &peer, const im::SessionGuid &session,
                   const std::string &signaling_data, bool video) override;
  void WriteTransportMsg(const std::string &peer, const im::SessionGuid &session,
                         const std::string &signaling_data) override;

private:
  // status < 0: the invite, which has no status field.
  void SendCallPacket(const std::string &peer, const im::SessionGuid &session, int64_t status,
                      const std::vector<std::string> &parts, VoipOutgoingMsg kind);
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_BREL_PROTOCOL_WRITER_H_
