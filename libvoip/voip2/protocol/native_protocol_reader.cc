/*
 * Turns the JSON text of the page transport into result records. ReadNativeMessages parses the
 * text once and passes the root, or each element of a non-empty array, to ReadNativeMessage, which
 * checks the members that the kind needs. A record is filled step by step and is half written
 * after a failure, so only complete ones are appended.
 */
#include "libvoip/voip2/protocol/native_protocol_reader.h"

#include <string>

#include "libvoip/voip2/protocol/ice_config_reader.h"
#include "libvoip/voip2/protocol/json_response_reader.h"

namespace voip2 {
namespace {

// Looks the member up without creating it and gives null when it is absent. jsoncpp allows this
// only on an object or null value, so the isObject check in ReadNativeMessage has to come first.
const Json::Value *Member(const Json::Value &object, const char *name) {
  return object.find(name, name + std::char_traits<char>::length(name));
}

bool StringMember(const Json::Value &object, const char *name, std::string *out) {
  const Json::Value *value = Member(object, name);
  if (value == nullptr || !value->isString())
    return false;
  *out = value->asString();
  return true;
}

int32_t KindOfType(const std::string &type, const std::string &subtype) {
  if (type == "invite")
    return ProtocolReaderResult::kInvite;
  if (type == "accept")
    return ProtocolReaderResult::kAccept;
  // A missed call is a decline with its own kind; DeclineReason does not know "missed", so its
  // reason is still kDeclined.
  if (type == "decline")
    return subtype == "missed" ? ProtocolReaderResult::kMissedCall : ProtocolReaderResult::kDecline;
  if (type == "transport_msg")
    return ProtocolReaderResult::kSignalingData;
  if (type == "ringing")
    return ProtocolReaderResult::kRinging;
  if (type == "ice_configuration")
    return ProtocolReaderResult::kIceConfig;
  return ProtocolReaderResult::kUnknown;
}

ProtocolReaderResult::DeclineEx DeclineReason(const std::string &subtype) {
  if (subtype == "busy")
    return ProtocolReaderResult::kBusy;
  if (subtype == "handled_by_another_instance")
    return ProtocolReaderResult::kHandledByAnotherInstance;
  return ProtocolReaderResult::kDeclined;
}

} // namespace

bool ReadNativeMessage(const Json::Value &message, ProtocolReaderResult *result) {
  if (!message.isObject())
    return false;
  std::string type, subtype, session;
  if (!StringMember(message, "type", &type))
    return false;
  // Optional, so the result is not tested: an absent or non-string subtype stays empty and reads
  // as a plain decline.
  StringMember(message, "subtype", &subtype);
  result->kind = KindOfType(type, subtype);
  if (type == "decline")
    result->decline_reason = DeclineReason(subtype);
  if (!StringMember(message, "user_id", &result->peer))
    return false;
  // A session text with foreign characters would name a half-parsed session.
  if (!StringMember(message, "sessionGuid", &session) || !result->session.FromString(session))
    return false;
  StringMember(message, "signaling_data", &result->signaling_data);
  if (result->kind == ProtocolReaderResult::kInvite ||
      result->kind == ProtocolReaderResult::kAccept) {
    const Json::Value *video = Member(message, "video");
    // Only a JSON boolean counts; "video":1 or no member at all refuses the invite or accept.
    if (video == nullptr || !video->isBool())
      return false;
    result->video = video->asBool();
  }
  if (result->kind == ProtocolReaderResult::kIceConfig) {
    const Json::Value *servers = Member(message, "ice_servers");
    // A missing list is passed as null, which still gives a valid record without servers.
    return ReadIceServers(servers != nullptr ? *servers : Json::Value(), result);
  }
  return true;
}

bool ReadNativeMessages(const char *data, size_t length,
                        std::vector<ProtocolReaderResult> *results) {
  im::JsonResponseReader reader;
  reader.Parse(data, data + length);
  const Json::Value &root = reader.root();
  // An empty array falls through and fails below, since it is not an object.
  if (root.isArray() && !root.empty()) {
    for (const Json::Value &element : root) {
      // A fresh record for each element keeps the fields of a refused one out of the next.
      ProtocolReaderResult result;
      if (ReadNativeMessage(element, &result))
        results->push_back(std::move(result));
    }
    return true;
  }
  ProtocolReaderResult result;
  if (!ReadNativeMessage(root, &result))
    return false;
  results->push_back(std::move(result));
  return true;
}

} // namespace voip2
