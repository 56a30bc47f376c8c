/*
 * Reads relay and STUN server allocations from two JSON shapes into a ProtocolReaderResult.
 * ReadIceConfigReply handles a full reply with a status, in which servers come as delimited texts
 * split by SplitServerList. ReadIceServers handles an already parsed list of entries, whose URLs
 * AddServerUrl sorts by scheme and transport. The latter copies the result's session into the
 * relay identifier, so the session must be set before the call.
 */
#include "libvoip/voip2/protocol/ice_config_reader.h"

#include <string>
#include <vector>

#include "libvoip/voip2/protocol/json_response_reader.h"
#include "libvoip/voip2/protocol/server_list.h"

namespace voip2 {
namespace {

// Collects the entry's URLs: a non-empty array of strings, else a single string.
bool ReadUrls(const Json::Value &entry, std::vector<std::string> *urls) {
  const std::string name = "urls";
  const Json::Value *value = entry.find(name.data(), name.data() + name.size());
  if (value == nullptr)
    return false;
  // An empty array falls through to the string test and is refused, so success always means at
  // least one URL.
  if (value->isArray() && !value->empty()) {
    for (const Json::Value &url : *value) {
      if (!url.isString())
        return false;
      urls->push_back(url.asString());
    }
    return true;
  }
  if (!value->isString())
    return false;
  urls->push_back(value->asString());
  return true;
}

// `present` tells a missing or non-text member apart from an empty text, since both return an
// empty string.
std::string StringMember(const Json::Value &object, const char *name, bool *present = nullptr) {
  const Json::Value *value = object.find(name, name + std::char_traits<char>::length(name));
  bool is_string = value != nullptr && value->isString();
  if (present != nullptr)
    *present = is_string;
  return is_string ? value->asString() : std::string();
}

// Splits "turn:host:3478?transport=udp" at the first colon and the question mark into scheme
// "turn", address "host:3478" and transport "udp". URLs that do not fit a list are silently
// ignored.
void AddServerUrl(const std::string &url, im::SessionAllocPrms *alloc) {
  size_t colon = url.find(':');
  if (colon == std::string::npos)
    return;
  const std::string scheme = url.substr(0, colon);
  size_t question = url.find('?', colon + 1);
  // Without a question mark the computed length is huge, and substr cuts it off at the end of the
  // text.
  const std::string address = url.substr(colon + 1, question - (colon + 1));
  std::string transport;
  if (question != std::string::npos) {
    const std::string parameter = url.substr(question + 1);
    size_t equals = parameter.find('=');
    if (equals != std::string::npos) {
      if (equals + 1 == parameter.size())
        return;
      if (parameter.compare(0, equals, "transport") == 0)
        transport = parameter.substr(equals + 1);
    }
  }
  if (scheme == "stun") {
    alloc->stun.push_back(address);
  } else if (scheme == "turn") {
    // A relay has to name its transport, because that alone decides the list; a turn URL without
    // one is dropped.
    if (transport == "udp")
      alloc->udp_relays.push_back(address);
    else if (transport == "tcp")
      alloc->tcp_relays.push_back(address);
  }
}

} // namespace

bool ReadIceConfigReply(const char *data, size_t length, ProtocolReaderResult *result) {
  im::JsonResponseReader reader;
  if (!reader.Parse(data, data + length))
    return false;
  int64_t status = 0;
  Json::Value unused;
  // The status may be the number 200 or the text "200", as GetInt accepts both.
  if (!reader.GetNode("response", &unused) || !reader.GetInt("response/statusCode", &status) ||
      status != 200 || !reader.GetNode("response/data", &unused)) {
    return false;
  }
  std::string guid, stun, udp, tcp, to, type;
  // Find cannot return null here, because GetNode has just succeeded on the same path.
  const Json::Value *data_node = reader.Find("response/data");
  if (!data_node->isObject())
    return false;
  if (!reader.GetString("response/data/guid", &guid) ||
      !reader.GetString("response/data/stun_addresses", &stun) ||
      !reader.GetString("response/data/relay_udp_addresses", &udp) ||
      !reader.GetString("response/data/relay_tcp_addresses", &tcp) ||
      !reader.GetString("response/data/to", &to) ||
      !reader.GetString("response/data/type", &type)) {
    return false;
  }
  std::string guid_session;
  // The session is optional, so the outcome is ignored: on failure the text stays empty, and that
  // selects the plain configuration reply below.
  reader.GetString("response/data/guidSession", &guid_session);
  // An identifier with foreign characters would leave a half-parsed session behind.
  if (!guid_session.empty() && !result->session.FromString(guid_session))
    return false;
  if (!result->alloc.relay_id.FromString(guid))
    return false;
  result->alloc.stun = SplitServerList(stun);
  result->alloc.udp_relays = SplitServerList(udp);
  result->alloc.tcp_relays = SplitServerList(tcp);
  // The comparison is case-sensitive; "pstn" leaves the target unset.
  if (type == "PSTN")
    result->alloc.target = to;
  result->kind =
      guid_session.empty() ? ProtocolReaderResult::kConfigReply : ProtocolReaderResult::kIceConfig;
  return true;
}

bool ReadIceServers(const Json::Value &ice_servers, ProtocolReaderResult *result) {
  if (!ice_servers.isNull() && !ice_servers.isArray())
    return false;
  // Servers are gathered in a local allocation and assigned at the end, so a false return leaves
  // the result's allocation as it was.
  im::SessionAllocPrms alloc;
  std::string username, credential;
  if (ice_servers.isArray()) {
    for (const Json::Value &entry : ice_servers) {
      if (!entry.isObject())
        continue;
      std::vector<std::string> urls;
      if (!ReadUrls(entry, &urls))
        continue;
      username = StringMember(entry, "username");
      const std::string credential_type = StringMember(entry, "credentialType");
      // A password entry without a text credential is skipped along with its URLs, as is an entry
      // of another type. An entry naming no type still contributes its URLs.
      if (credential_type == "password") {
        bool has_credential = false;
        std::string entry_credential = StringMember(entry, "credential", &has_credential);
        if (!has_credential)
          continue;
        credential = entry_credential;
      } else if (!credential_type.empty()) {
        continue;
      }
      for (const std::string &url : urls)
        AddServerUrl(url, &alloc);
    }
  }
  bool has_relays = !alloc.udp_relays.empty() || !alloc.tcp_relays.empty();
  // STUN servers alone need no login. Relays are refused only when user name and credential are
  // both empty.
  if (has_relays && username.empty() && credential.empty())
    return false;
  alloc.relay_id = result->session;
  alloc.relay_username = username;
  alloc.relay_credential = credential;
  result->alloc = alloc;
  return true;
}

} // namespace voip2
