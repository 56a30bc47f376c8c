/*
 * Routes incoming signalling to the reader of its transport and filters what comes back. Read lets
 * Decode fill a local list, then drops call messages whose peer is not the named sender and moves
 * the others to the caller's list. The local list keeps records that the caller already holds out
 * of the check.
 */
#include "libvoip/voip2/protocol/protocol_reader.h"

#include "libvoip/voip2/protocol/brel_protocol_reader.h"
#include "libvoip/voip2/protocol/call_settings_reader.h"
#include "libvoip/voip2/protocol/ice_config_reader.h"
#include "libvoip/voip2/protocol/message_kinds.h"
#include "libvoip/voip2/protocol/native_protocol_reader.h"
#include "libvoip/voip2/protocol/protocol_log.h"
#include "libvoip/voip2/protocol/sefa_event_reader.h"
#include "libvoip/voip2/protocol/trelo_protocol_reader.h"

namespace voip2 {
namespace {

bool Decode(int32_t account_type, int32_t incoming_kind, const char *data, size_t length,
            const std::string &from, std::vector<ProtocolReaderResult> *decoded,
            std::string *sefa_session) {
  ProtocolReaderResult result;
  switch (account_type) {
  // Event replies go straight into the list and return here; a configuration reply fills one
  // record, which is pushed after the switch.
  case kAccountSefa:
    if (incoming_kind == kIncomingSefaEvents)
      return ReadSefaEvents(data, length, decoded, sefa_session);
    if (incoming_kind != kIncomingSefaConfig || !ReadIceConfigReply(data, length, &result))
      return false;
    break;
  case kAccountBrel:
    if (!ReadBrelMessage(incoming_kind, data, length, from, &result))
      return false;
    break;
  case kAccountNative:
    return ReadNativeMessages(data, length, decoded);
  case kAccountTrelo:
    if (incoming_kind == kIncomingTreloConfig) {
      if (!ReadIceConfigReply(data, length, &result))
        return false;
    } else if (incoming_kind != kIncomingTreloCall ||
               !ReadTreloCallMessage(data, length, &result)) {
      return false;
    }
    break;
  default:
    return false;
  }
  // Only the branches that fill a single record get here; a failed read has already returned, so
  // no half-filled record is added.
  decoded->push_back(std::move(result));
  return true;
}

// An accept of peer "alice" sent by "mallory" is refused. Kinds outside 1 to 6, such as kIceConfig
// (7), pass, and so does everything when the sender is empty.
bool FromOtherPeer(const ProtocolReaderResult &result, const std::string &from) {
  return !from.empty() && result.IsCallMessage() && result.peer != from;
}

} // namespace

bool ProtocolReader::Read(int32_t account_type, int32_t incoming_kind, const uint8_t *data,
                          size_t length, const std::string &from,
                          std::vector<ProtocolReaderResult> *results, std::string *sefa_session,
                          size_t *refused_for_sender) {
  // With no bytes the pointer becomes null, so the readers get one form of empty input.
  if (length == 0)
    data = nullptr;
  std::vector<ProtocolReaderResult> decoded;
  std::string event_session;
  bool ok = Decode(account_type, incoming_kind, reinterpret_cast<const char *>(data), length, from,
                   &decoded, &event_session);
  // A failed read leaves the caller's session text as it was.
  if (ok && sefa_session != nullptr && account_type == kAccountSefa)
    *sefa_session = event_session;
  size_t refused = 0;
  for (ProtocolReaderResult &result : decoded) {
    if (FromOtherPeer(result, from)) {
      ++refused;
      LogProtocolRefusal("call message of peer " + result.peer + " sent by " + from);
      continue;
    }
    results->push_back(std::move(result));
  }
  if (refused_for_sender != nullptr)
    *refused_for_sender = refused;
  // A lone message refused for its sender is a failed read.
  if (refused > 0 && refused == decoded.size() && decoded.size() == 1)
    return false;
  // An array stays successful even when all its messages are refused: two foreign accepts give
  // true, no records and a refused count of 2.
  return ok;
}

bool ProtocolReader::ReadCallSettings(const uint8_t *data, size_t length,
                                      ProtocolReaderResult *result) {
  if (data == nullptr || length == 0)
    return false;
  // The namespace prefix is needed: inside the class the bare name finds this member instead of
  // the free function.
  return voip2::ReadCallSettings(reinterpret_cast<const char *>(data), length, result);
}

} // namespace voip2
