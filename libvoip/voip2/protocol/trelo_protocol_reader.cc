/*
 * Parses one delivered call message front to back through a single buffer, each step consuming
 * what the next one relies on. The sender and its information TLVs come first, then a fixed block
 * with capability, session and message kind, then the TLVs of the call itself. The kind decides
 * how strictly those last TLVs are read. On failure the result may already be partly filled, so
 * callers must go by the return value.
 */
#include "libvoip/voip2/protocol/trelo_protocol_reader.h"

#include <cstring>

#include "libvoip/voip2/protocol/server_list.h"
#include "libvoip/voip2/protocol/trelo_byte_buffer.h"
#include "libvoip/voip2/protocol/trelo_constants.h"

namespace voip2 {
namespace {

// Four skipped bytes, capability, session id and message kind: 4 + 16 + 16 + 4 = 40 bytes.
constexpr size_t kFixedTail = 4 + kTreloCapabilitySize + im::SessionGuid::kSize + 4;

// One TLV; false when its header or value does not fit.
bool ReadTlv(TreloByteBuffer *buffer, uint16_t *tag, std::string *value) {
  uint16_t length = 0;
  value->clear();
  // Tag, length and value must be read in this order; the short circuit stops at the first part
  // that does not fit.
  return buffer->ReadUInt16(tag) && buffer->ReadUInt16(&length) &&
         buffer->ReadString(value, length);
}

// A list value is taken up to its first zero byte.
std::vector<std::string> ListValue(const std::string &value) {
  // Without a zero byte find gives npos and substr keeps the whole value. For "a;;b", a zero byte
  // and "junk", the list is a, an empty entry and b.
  return SplitServerList(value.substr(0, value.find('\0')));
}

bool ReadInviteTlvs(TreloByteBuffer *buffer, ProtocolReaderResult *result) {
  // A single leftover byte ends the loop and is ignored, while two or three start a TLV whose
  // header cannot be complete, which rejects the invite.
  while (buffer->Length() >= 2) {
    uint16_t tag = 0;
    std::string value;
    if (!ReadTlv(buffer, &tag, &value))
      return false;
    switch (tag) {
    case kTreloTagStun:
      result->alloc.stun = ListValue(value);
      break;
    case kTreloTagUdpRelays:
      result->alloc.udp_relays = ListValue(value);
      break;
    case kTreloTagTcpRelays:
      result->alloc.tcp_relays = ListValue(value);
      break;
    case kTreloTagSignalingData:
      result->signaling_data = value;
      break;
    // Unknown tags are skipped, their value having been consumed already. A repeated known tag
    // overwrites the earlier one.
    default:
      break;
    }
  }
  result->alloc.relay_id = result->session;
  result->kind = ProtocolReaderResult::kInvite;
  return true;
}

// The first TLV, when it carries signalling data.
bool ReadFirstSignalingData(TreloByteBuffer *buffer, ProtocolReaderResult *result) {
  uint16_t tag = 0;
  std::string value;
  if (!ReadTlv(buffer, &tag, &value) || tag != kTreloTagSignalingData)
    return false;
  result->signaling_data = value;
  return true;
}

bool ReadDecline(TreloByteBuffer *buffer, ProtocolReaderResult::DeclineEx reason,
                 ProtocolReaderResult *result) {
  result->kind = ProtocolReaderResult::kDecline;
  result->decline_reason = reason;
  // The outcome is ignored because a decline is valid without signalling data.
  ReadFirstSignalingData(buffer, result);
  return true;
}

} // namespace

bool ReadTreloCallMessage(const char *data, size_t length, ProtocolReaderResult *result) {
  TreloByteBuffer buffer(data, length);
  uint8_t sender_length = 0;
  uint16_t info_count = 0;
  // The sender id must not be empty. The two bytes after it are skipped, then comes the number of
  // information TLVs.
  if (!buffer.ReadUInt8(&sender_length) || sender_length == 0 ||
      !buffer.ReadString(&result->peer, sender_length) || !buffer.Consume(2) ||
      !buffer.ReadUInt16(&info_count)) {
    return false;
  }
  // These TLVs are read just to find where the call message starts; a count larger than the data
  // holds fails here.
  for (uint16_t i = 0; i < info_count; ++i) {
    uint16_t tag = 0;
    std::string skipped;
    if (!ReadTlv(&buffer, &tag, &skipped))
      return false;
  }
  char capability[kTreloCapabilitySize];
  char session[im::SessionGuid::kSize];
  uint32_t message_kind = 0;
  if (buffer.Length() < kFixedTail || !buffer.Consume(4) ||
      !buffer.ReadBytes(capability, sizeof(capability)) ||
      !buffer.ReadBytes(session, sizeof(session)) || !buffer.ReadUInt32(&message_kind)) {
    return false;
  }
  // Any capability other than the video one counts as audio; it is not rejected.
  result->video = std::memcmp(capability, kTreloVideoCapability, kTreloCapabilitySize) == 0;
  result->session.FromBytes(session, sizeof(session));
  switch (message_kind) {
  case kTreloInvite:
    return ReadInviteTlvs(&buffer, result);
  case kTreloAccept:
    result->kind = ProtocolReaderResult::kAccept;
    ReadFirstSignalingData(&buffer, result);
    return true;
  case kTreloDecline:
    return ReadDecline(&buffer, ProtocolReaderResult::kDeclined, result);
  case kTreloDeclineBusy:
    return ReadDecline(&buffer, ProtocolReaderResult::kBusy, result);
  case kTreloHandledElsewhere:
    return ReadDecline(&buffer, ProtocolReaderResult::kHandledByAnotherInstance, result);
  case kTreloTransportMsg:
    result->kind = ProtocolReaderResult::kSignalingData;
    // Signalling data is the whole point of this kind, so a missing or different first TLV fails
    // the read, whereas an accept tolerates it. An empty value under the right tag still passes.
    return ReadFirstSignalingData(&buffer, result);
  default:
    return false;
  }
}

} // namespace voip2
