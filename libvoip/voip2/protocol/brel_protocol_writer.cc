#include "libvoip/voip2/protocol/brel_protocol_writer.h"

#include <cstdlib>
#include <limits>

#include "libvoip/voip2/protocol/brel_byte_buffer.h"
#include "libvoip/voip2/protocol/protocol_log.h"
#include "libvoip/voip2/protocol/server_list.h"

namespace voip2 {
namespace {

constexpr uint32_t kMarker = 8;
constexpr uint32_t kStatusCall = 1;
constexpr uint32_t kStatusDecline = 0;
constexpr uint32_t kCallAudio = 1;
constexpr uint32_t kCallVideo = 2;
constexpr uint32_t kCallTransport = 3;
constexpr uint32_t kPstnRequest = 9;

std::string Number(uint32_t value) {
  BrelByteBuffer buffer;
  buffer.WriteUInt32(value);
  return std::string(buffer.Data(), buffer.Length());
}

bool FitsLength(size_t length) { return length <= std::numeric_limits<uint32_t>::max(); }

// A count and the parts, each with its length. False when a length does not fit its field.
bool WritePartList(const std::vector<std::string> &parts, BrelByteBuffer *buffer) {
  buffer->WriteUInt32(static_cast<uint32_t>(parts.size()));
  for (const std::string &part : parts) {
    if (!FitsLength(part.size()))
      return false;
    buffer->WriteUInt32(static_cast<uint32_t>(part.size()));
    buffer->WriteString(part);
  }
  return true;
}

// The per-packet sequence number, in the range peers have always seen.
uint32_t NextSequence() { return static_cast<uint32_t>(std::rand() & 0x7FFF); }

} // namespace

void BrelProtocolWriter::WriteIceConfigRequest(const std::string &peer,
                                               const im::SessionGuid &session, bool pstn) {
  BrelByteBuffer buffer;
  if (pstn) {
    if (!FitsLength(peer.size())) {
      LogProtocolRefusal("Brel configuration request: peer id too long");
      return;
    }
    buffer.WriteUInt32(kPstnRequest);
    buffer.WriteUInt32(static_cast<uint32_t>(peer.size()));
    buffer.WriteString(peer);
  }
  Post(peer, session, kOutgoingBrelConfig, std::string(buffer.Data(), buffer.Length()), false);
}

void BrelProtocolWriter::WriteInvite(const std::string &peer, const im::SessionGuid &session,
                                     const std::string &signaling_data,
                                     const im::SessionAllocPrms &alloc, bool video) {
  BrelByteBuffer block;
  if (!WritePartList({alloc.relay_id.Bytes(), std::string(), JoinServerList(alloc.stun),
                      JoinServerList(alloc.udp_relays), JoinServerList(alloc.tcp_relays)},
                     &block)) {
    LogProtocolRefusal("Brel invite: server list too long");
    return;
  }
  SendCallPacket(peer, session, -1,
                 {Number(1), session.Bytes(), Number(video ? kCallVideo : kCallAudio),
                  std::string(block.Data(), block.Length()), signaling_data},
                 kOutgoingBrelInvite);
}

void BrelProtocolWriter::WriteDecline(const std::string &peer, const im::SessionGuid &session,
                                      const std::string &signaling_data, bool) {
  SendCallPacket(peer, session, kStatusDecline,
                 {Number(1), session.Bytes(), Number(kCallAudio), Number(0), signaling_data},
                 kOutgoingBrelCall);
}

void BrelProtocolWriter::WriteAccept(const std::string &peer, const im::SessionGuid &session,
                                     const std::string &signaling_data, bool video) {
  SendCallPacket(peer, session, kStatusCall,
                 {Number(1), session.Bytes(), Number(video ? kCallVideo : kCallAudio), Number(0),
                  signaling_data},
                 kOutgoingBrelCall);
}

void BrelProtocolWriter::WriteTransportMsg(const std::string &peer, const im::SessionGuid &session,
                                           const std::string &signaling_data) {
  SendCallPacket(peer, session, kStatusCall,
                 {Number(1), session.Bytes(), Number(kCallTransport), signaling_data},
                 kOutgoingBrelCall);
}

void BrelProtocolWriter::SendCallPacket(const std::string &peer, const im::SessionGuid &session,
                                        int64_t status, const std::vector<std::string> &parts,
                                        VoipOutgoingMsg kind) {
  BrelByteBuffer part_list;
  if (!FitsLength(peer.size()) || !WritePartList(parts, &part_list) ||
      !FitsLength(part_list.Length())) {
    LogProtocolRefusal("Brel packet: a field is too long for its length");
    return;
  }
  BrelByteBuffer packet;
  packet.WriteUInt32(static_cast<uint32_t>(peer.size()));
  packet.WriteString(peer);
  if (status >= 0)
    packet.WriteUInt32(static_cast<uint32_t>(status));
  packet.WriteUInt32(NextSequence());
  packet.WriteUInt32(kMarker);
  packet.WriteUInt32(static_cast<uint32_t>(part_list.Length()));
  packet.WriteBytes(part_list.Data(), part_list.Length());
  Post(peer, session, kind, std::string(packet.Data(), packet.Length()), false);
}

} // namespace voip2
