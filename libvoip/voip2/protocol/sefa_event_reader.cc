/*
 * Decodes a JSON event reply in three layers: ReadSefaEvents checks the envelope, ReadEvent the
 * fields common to the events, and ReadSubtypeFields what the subtype demands. Each event fills
 * its own result, and a false from an inner layer drops that event alone. The survivors are sorted
 * and appended, and only then is the session name looked up in the fetch URL, so a failed lookup
 * still leaves the events delivered.
 */
#include "libvoip/voip2/protocol/sefa_event_reader.h"

#include <algorithm>

#include "base/url.h"
#include "libvoip/voip2/protocol/json_response_reader.h"
#include "libvoip/voip2/protocol/sefa_capability.h"
#include "libvoip/voip2/protocol/server_list.h"

namespace voip2 {
namespace {

struct Subtype {
  const char *name;
  int32_t kind;
  ProtocolReaderResult::DeclineEx reason;
};

// Subtypes that end a call, each with the reason it reports. They share one path in
// ReadSubtypeFields, so a new reason needs just a row here.
const Subtype kDeclines[] = {
    {"DECLINE", ProtocolReaderResult::kDecline, ProtocolReaderResult::kDeclined},
    {"INCOMPATIBLE_VERSION", ProtocolReaderResult::kDecline,
     ProtocolReaderResult::kIncompatibleVersion},
    {"NO_HARDWARE", ProtocolReaderResult::kDecline, ProtocolReaderResult::kNoHardware},
    {"BUSY", ProtocolReaderResult::kDecline, ProtocolReaderResult::kBusy},
    {"HANDLED_BY_ANOTHER_INSTANCE", ProtocolReaderResult::kDecline,
     ProtocolReaderResult::kHandledByAnotherInstance},
    {"ERROR", ProtocolReaderResult::kDecline, ProtocolReaderResult::kError},
};

// The session of a person's call; refused when the text is not hexadecimal, since a half-parsed
// session would name another call.
bool ReadSession(const im::JsonResponseReader &event, ProtocolReaderResult *result) {
  std::string text;
  return event.GetString("guidSession", &text) && result->session.FromString(text);
}

// Fails when the capability is absent. A capability other than the video text, compared exactly,
// counts as audio.
bool ReadVideo(const im::JsonResponseReader &event, ProtocolReaderResult *result) {
  std::string capability;
  if (!event.GetString("uuidCapability", &capability))
    return false;
  result->video = capability == kSefaVideoCapability;
  return true;
}

// The three server lists must be present but may be empty: an empty text gives no servers, while
// "a;;b" gives "a", "" and "b", keeping the gap.
bool ReadInviteFields(const im::JsonResponseReader &event, ProtocolReaderResult *result) {
  std::string stun, tcp, udp;
  if (!ReadSession(event, result) || !event.GetString("stun_ip_list", &stun) ||
      !event.GetString("tcp_relay_ip_list", &tcp) || !event.GetString("udp_relay_ip_list", &udp) ||
      !ReadVideo(event, result)) {
    return false;
  }
  result->kind = ProtocolReaderResult::kInvite;
  // An invite has no relay id of its own in the event, so the call's session serves as one.
  result->alloc.relay_id = result->session;
  result->alloc.stun = SplitServerList(stun);
  result->alloc.tcp_relays = SplitServerList(tcp);
  result->alloc.udp_relays = SplitServerList(udp);
  return true;
}

// Sets the kind before the remaining fields are checked. A false return can therefore leave a
// half-filled result, which the caller must discard. Needs result->peer already set for the group
// subtypes.
bool ReadSubtypeFields(const std::string &subtype, const im::JsonResponseReader &event,
                       ProtocolReaderResult *result) {
  if (subtype == "INVITE")
    return ReadInviteFields(event, result);
  if (subtype == "ACCEPT") {
    result->kind = ProtocolReaderResult::kAccept;
    return ReadSession(event, result) && ReadVideo(event, result);
  }
  if (subtype == "RINGING") {
    result->kind = ProtocolReaderResult::kRinging;
    return ReadSession(event, result);
  }
  if (subtype == "SIGNALLING_DATA") {
    result->kind = ProtocolReaderResult::kSignalingData;
    return ReadSession(event, result);
  }
  for (const Subtype &decline : kDeclines) {
    if (subtype == decline.name) {
      std::string subtype_ex;
      // Optional, so the return value is ignored. It changes the kind but not the reason: BUSY
      // with MISSED_CALL becomes kMissedCall with reason kBusy.
      event.GetString("subtypeEx", &subtype_ex);
      result->kind = subtype_ex == "MISSED_CALL" ? ProtocolReaderResult::kMissedCall
                                                 : ProtocolReaderResult::kDecline;
      result->decline_reason = decline.reason;
      return ReadSession(event, result);
    }
  }
  // Group chats carry no session text: the session is derived from the chat's numeric id.
  if (subtype == "VCHAT_ACCEPT")
    result->kind = ProtocolReaderResult::kAccept;
  else if (subtype == "VCHAT_DECLINE")
    result->kind = ProtocolReaderResult::kDecline;
  else if (subtype == "VCHAT_SIGNALLING_DATA")
    result->kind = ProtocolReaderResult::kSignalingData;
  else
    return false;
  // The peer id is the numeric id here. The decline reason keeps its default, since group declines
  // don't go through the table.
  result->session.FromNumericId(result->peer);
  return true;
}

// Accepts just "webrtcMsg" events that have a sequence number, a sender, a subtype and a
// timestamp.
bool ReadEvent(const Json::Value &value, ProtocolReaderResult *result) {
  if (!value.isObject())
    return false;
  im::JsonResponseReader event(value);
  std::string type, subtype;
  int64_t seq_num = 0, timestamp = 0;
  const Json::Value *event_data = event.Find("eventData");
  if (!event.GetInt("seqNum", &seq_num) || !event.GetString("type", &type) || type != "webrtcMsg" ||
      event_data == nullptr || !event_data->isObject()) {
    return false;
  }
  im::JsonResponseReader data(*event_data);
  if (!data.GetString("source/aimId", &result->peer) || !data.GetString("subtype", &subtype) ||
      !data.GetInt("timestamp", &timestamp)) {
    return false;
  }
  result->seq_num = static_cast<int32_t>(seq_num);
  result->timestamp = static_cast<uint32_t>(timestamp);
  // Optional: an event without signalling data still decodes.
  data.GetString("signalling_json", &result->signaling_data);
  // Comes last because group subtypes derive their session from the peer read above.
  return ReadSubtypeFields(subtype, data, result);
}

// Cuts the value out by position. In "?x=1&aimsid=abc&y=2" the name is found at 5, "=" is at 11
// and "&" at 15, so 15 - 11 - 1 = 3 characters are taken. Without a following "&" the value runs
// to the end of the query. *sefa_session is left alone on failure.
bool FindAimsid(const std::string &fetch_url, std::string *sefa_session) {
  const std::string query = talk_base::Url(fetch_url).query();
  if (query.size() < 2)
    return false;
  // The query text begins with "?", so the search starts behind it.
  size_t found = query.find("aimsid", 1);
  if (found == std::string::npos)
    return false;
  size_t equals = found + 6;
  // The size check comes first, for a query that ends right after the name. A longer name such as
  // "aimsidx" fails on the second check.
  if (equals >= query.size() || query[equals] != '=')
    return false;
  size_t end = query.find('&', equals + 1);
  *sefa_session = query.substr(equals + 1, end == std::string::npos ? end : end - equals - 1);
  return true;
}

} // namespace

bool ReadSefaEvents(const char *data, size_t length, std::vector<ProtocolReaderResult> *results,
                    std::string *sefa_session) {
  im::JsonResponseReader reader;
  if (!reader.Parse(data, data + length))
    return false;
  int64_t status = 0;
  std::string fetch_url;
  const Json::Value *response = reader.Find("response");
  const Json::Value *response_data = reader.Find("response/data");
  const Json::Value *events = reader.Find("response/data/events");
  // A reply that fails any of these checks adds no events, even if some of them would decode. That
  // includes a missing "fetchBaseURL".
  if (response == nullptr || !response->isObject() ||
      !reader.GetInt("response/statusCode", &status) || status != 200 || response_data == nullptr ||
      !response_data->isObject() || !reader.GetString("response/data/fetchBaseURL", &fetch_url) ||
      events == nullptr || !events->isArray()) {
    return false;
  }
  // Collected apart from *results so that the sort doesn't reorder what the caller already had
  // there.
  std::vector<ProtocolReaderResult> decoded;
  for (const Json::Value &value : *events) {
    ProtocolReaderResult result;
    if (ReadEvent(value, &result))
      decoded.push_back(std::move(result));
  }
  // Stable, so events with equal sequence numbers keep the order of the reply.
  std::stable_sort(decoded.begin(), decoded.end(),
                   [](const ProtocolReaderResult &a, const ProtocolReaderResult &b) {
                     return a.seq_num < b.seq_num;
                   });
  for (ProtocolReaderResult &result : decoded)
    results->push_back(std::move(result));
  return FindAimsid(fetch_url, sefa_session);
}

} // namespace voip2
