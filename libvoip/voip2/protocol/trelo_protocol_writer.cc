/*
 * Turns each call step into one outgoing message and hands it to Post with its kind and a flag for
 * the last message of a call. Configuration requests go there directly as query text. The other
 * methods pick a message kind and a list of TLVs and share Send, which lays out the binary form.
 * Send builds the message completely before posting, so a refusal halfway leaves nothing sent.
 */
#include "libvoip/voip2/protocol/trelo_protocol_writer.h"

#include <limits>

#include "libvoip/voip2/protocol/protocol_log.h"
#include "libvoip/voip2/protocol/query_text.h"
#include "libvoip/voip2/protocol/server_list.h"
#include "libvoip/voip2/protocol/trelo_byte_buffer.h"
#include "libvoip/voip2/protocol/trelo_constants.h"

namespace voip2 {

void TreloProtocolWriter::WriteIceConfigRequest(const std::string &peer,
                                                const im::SessionGuid &session, bool pstn) {
  Post(peer, session, pstn ? kOutgoingTreloPstnConfig : kOutgoingTreloIceConfig,
       WriteIceConfigQuery(peer, session, pstn), false);
}

void TreloProtocolWriter::WriteInvite(const std::string &peer, const im::SessionGuid &session,
                                      const std::string &signaling_data,
                                      const im::SessionAllocPrms &alloc, bool video) {
  // The one message whose capability follows the video argument. Lists without servers join to
  // empty text and are then left out by Send.
  Send(peer, session, video, kTreloInvite,
       {{kTreloTagStun, JoinServerList(alloc.stun)},
        {kTreloTagUdpRelays, JoinServerList(alloc.udp_relays)},
        {kTreloTagTcpRelays, JoinServerList(alloc.tcp_relays)},
        {kTreloTagSignalingData, signaling_data}},
       false);
}

void TreloProtocolWriter::WriteDecline(const std::string &peer, const im::SessionGuid &session,
                                       const std::string &signaling_data, bool busy) {
  // Both forms of decline are posted as final; the kind alone tells busy from declined.
  Send(peer, session, true, busy ? kTreloDeclineBusy : kTreloDecline,
       {{kTreloTagSignalingData, signaling_data}}, true);
}

void TreloProtocolWriter::WriteAccept(const std::string &peer, const im::SessionGuid &session,
                                      const std::string &signaling_data, bool) {
  // The video argument is unnamed because it has no effect: an accept carries the video capability
  // either way.
  Send(peer, session, true, kTreloAccept, {{kTreloTagSignalingData, signaling_data}}, false);
}

void TreloProtocolWriter::WriteTransportMsg(const std::string &peer, const im::SessionGuid &session,
                                            const std::string &signaling_data) {
  Send(peer, session, true, kTreloTransportMsg, {{kTreloTagSignalingData, signaling_data}}, false);
}

void TreloProtocolWriter::Send(const std::string &peer, const im::SessionGuid &session,
                               bool video_capability, uint32_t message_kind, const Tlvs &tlvs,
                               bool final_message) {
  // The id's length travels in one byte; a cast without this check would turn 256 into 0 and shift
  // everything after it.
  if (peer.size() > std::numeric_limits<uint8_t>::max()) {
    LogProtocolRefusal("Trelo message: peer id longer than 255 bytes");
    return;
  }
  TreloByteBuffer message;
  message.WriteUInt8(static_cast<uint8_t>(peer.size()));
  message.WriteString(peer);
  message.WriteUInt32(1);
  // The length is given explicitly since the constant contains zero bytes and has a terminator
  // that must not be sent.
  message.WriteBytes(video_capability ? kTreloVideoCapability : kTreloAudioCapability,
                     kTreloCapabilitySize);
  message.WriteBytes(reinterpret_cast<const char *>(session.data()), im::SessionGuid::kSize);
  message.WriteUInt32(message_kind);
  for (const auto &[tag, value] : tlvs) {
    // An empty value gets no TLV, not one of length 0. An accept to "abc" is thus 44 bytes without
    // signalling data and 50 with "sd".
    if (value.empty())
      continue;
    if (value.size() > std::numeric_limits<uint16_t>::max()) {
      LogProtocolRefusal("Trelo message: value longer than 65535 bytes");
      // TLVs already in the local buffer are discarded with it.
      return;
    }
    message.WriteUInt16(tag);
    message.WriteUInt16(static_cast<uint16_t>(value.size()));
    message.WriteString(value);
  }
  // Data and length together, because the message is binary and has zero bytes inside.
  Post(peer, session, kOutgoingTreloCall, std::string(message.Data(), message.Length()),
       final_message);
}

} // namespace voip2
