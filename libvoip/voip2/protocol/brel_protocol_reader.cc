#include "libvoip/voip2/protocol/brel_protocol_reader.h"

#include <vector>

#include "base/time_utils.h"
#include "libvoip/voip2/protocol/brel_byte_buffer.h"
#include "libvoip/voip2/protocol/message_kinds.h"
#include "libvoip/voip2/protocol/server_list.h"

namespace voip2 {
namespace {

constexpr size_t kPrefixSize = 44;
constexpr uint32_t kPrefixMark = 0xDEADBEEF;
constexpr uint32_t kTimeMark = 0xEFBECEFA;
constexpr size_t kTimeMarkOffset = 28;
constexpr uint32_t kMarker = 8;
constexpr uint32_t kCallVideo = 2;
constexpr uint32_t kCallTransport = 3;

using Parts = std::vector<std::string>;

bool ReadString(BrelByteBuffer *buffer, std::string *out) {
  uint32_t length = 0;
  return buffer->ReadUInt32(&length) && length <= buffer->Length() &&
         buffer->ReadString(out, length);
}

// A count and exactly that many length-prefixed parts; bytes after them are ignored.
bool ReadParts(BrelByteBuffer *buffer, Parts *parts) {
  uint32_t count = 0;
  if (!buffer->ReadUInt32(&count) || count > buffer->Length() / 4)
    return false;
  parts->resize(count);
  for (std::string &part : *parts) {
    if (!ReadString(buffer, &part))
      return false;
  }
  return true;
}

// The part list of a packet, preceded by its total length.
bool ReadPartBlock(BrelByteBuffer *buffer, Parts *parts) {
  uint32_t total = 0;
  if (!buffer->ReadUInt32(&total) || total < 4 || total > buffer->Length())
    return false;
  BrelByteBuffer block(buffer->Data(), total);
  return ReadParts(&block, parts);
}

bool ReadNumber(const std::string &part, uint32_t *value) {
  BrelByteBuffer buffer(part.data(), part.size());
  return part.size() == 4 && buffer.ReadUInt32(value);
}

bool ReadPeerHeader(BrelByteBuffer *buffer, ProtocolReaderResult *result) {
  return ReadString(buffer, &result->peer);
}

bool ReadSequenceAndMarker(BrelByteBuffer *buffer) {
  uint32_t marker = 0;
  return buffer->Consume(4) && buffer->ReadUInt32(&marker) && marker == kMarker;
}

bool ReadConfigReply(BrelByteBuffer *buffer, const std::string &from,
                     ProtocolReaderResult *result) {
  std::string strings[6];
  for (int i = 0; i < 5; ++i) {
    if (!ReadString(buffer, &strings[i]))
      return false;
  }
  bool has_fourth = ReadString(buffer, &strings[5]);
  if (!result->alloc.relay_id.FromBytes(strings[0].data(), strings[0].size()))
    return false;
  result->alloc.stun = SplitServerList(strings[2]);
  result->alloc.udp_relays = SplitServerList(strings[3]);
  result->alloc.tcp_relays = SplitServerList(strings[4]);
  if (has_fourth)
    result->alloc.fourth_list = SplitServerList(strings[5]);
  result->alloc.target = from;
  result->kind = ProtocolReaderResult::kConfigReply;
  return true;
}

bool ReadInvite(BrelByteBuffer *buffer, ProtocolReaderResult *result) {
  Parts parts;
  uint32_t call_kind = 0;
  if (!ReadPeerHeader(buffer, result) || !ReadSequenceAndMarker(buffer) ||
      !ReadPartBlock(buffer, &parts) || parts.size() < 4 ||
      !result->session.FromBytes(parts[1].data(), parts[1].size()) ||
      !ReadNumber(parts[2], &call_kind)) {
    return false;
  }
  BrelByteBuffer block(parts[3].data(), parts[3].size());
  Parts alloc;
  if (!ReadParts(&block, &alloc) || alloc.size() < 5 ||
      !result->alloc.relay_id.FromBytes(alloc[0].data(), alloc[0].size())) {
    return false;
  }
  result->alloc.stun = SplitServerList(alloc[2]);
  result->alloc.udp_relays = SplitServerList(alloc[3]);
  result->alloc.tcp_relays = SplitServerList(alloc[4]);
  result->kind = ProtocolReaderResult::kInvite;
  result->video = call_kind == kCallVideo;
  if (parts.size() > 4)
    result->signaling_data = parts[4];
  return true;
}

ProtocolReaderResult::DeclineEx DeclineReason(uint32_t status) {
  switch (status) {
  case 0:
    return ProtocolReaderResult::kDeclined;
  case 3:
    return ProtocolReaderResult::kIncompatibleVersion;
  case 4:
    return ProtocolReaderResult::kNoHardware;
  case 8:
    return ProtocolReaderResult::kBusy;
  case 9:
    return ProtocolReaderResult::kHandledByAnotherInstance;
  default:
    return ProtocolReaderResult::kError;
  }
}

bool ReadCallPacket(BrelByteBuffer *buffer, ProtocolReaderResult *result) {
  uint32_t status = 0;
  Parts parts;
  if (!ReadPeerHeader(buffer, result) || !buffer->ReadUInt32(&status) || status > 9 ||
      !ReadSequenceAndMarker(buffer) || !ReadPartBlock(buffer, &parts)) {
    return false;
  }
  if (status == 1) {
    uint32_t call_kind = 0;
    if (parts.size() < 4 || !result->session.FromBytes(parts[1].data(), parts[1].size()) ||
        !ReadNumber(parts[2], &call_kind)) {
      return false;
    }
    if (call_kind == kCallTransport) {
      result->kind = ProtocolReaderResult::kSignalingData;
      result->signaling_data = parts[3];
      return true;
    }
    if (call_kind != 1 && call_kind != kCallVideo)
      return false;
    result->kind = ProtocolReaderResult::kAccept;
    result->video = call_kind == kCallVideo;
    if (parts.size() > 4)
      result->signaling_data = parts[4];
    return true;
  }
  // A short session part is refused rather than read past.
  if (parts.size() < 2 || !result->session.FromBytes(parts[1].data(), parts[1].size()))
    return false;
  result->kind = ProtocolReaderResult::kDecline;
  result->decline_reason = DeclineReason(status);
  if (parts.size() > 4)
    result->signaling_data = parts[4];
  return true;
}

} // namespace

bool ReadBrelMessage(int32_t incoming_kind, const char *data, size_t length,
                     const std::string &from, ProtocolReaderResult *result) {
  result->timestamp = static_cast<uint32_t>(talk_base::CurrentTimeMs1970() / 1000);
  BrelByteBuffer buffer(data, length);
  uint32_t mark = 0;
  BrelByteBuffer prefix(data, length >= kPrefixSize ? kPrefixSize : 0);
  if (prefix.ReadUInt32(&mark) && mark == kPrefixMark) {
    uint32_t time_mark = 0, sender_time = 0;
    prefix.Consume(kTimeMarkOffset - 4);
    if (prefix.ReadUInt32(&time_mark) && time_mark == kTimeMark && prefix.ReadUInt32(&sender_time))
      result->timestamp = sender_time;
    buffer.Consume(kPrefixSize);
  }
  switch (incoming_kind) {
  case kIncomingBrelConfig:
    return ReadConfigReply(&buffer, from, result);
  case kIncomingBrelInvite:
    return ReadInvite(&buffer, result);
  case kIncomingBrelCall:
    return ReadCallPacket(&buffer, result);
  default:
    return false;
  }
}

} // namespace voip2
