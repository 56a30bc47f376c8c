#include "tools/call_driver/signal_relay.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

namespace call_driver {
namespace {

using nlohmann::json;

json Parse(const std::string &text) { return json::parse(text, nullptr, false); }

std::string Compact(const json &value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The command object of a bridge envelope [kind, seq, "payload"], or a discarded value.
json EnvelopePayload(const std::string &line) {
  const json envelope = Parse(line);
  if (!envelope.is_array() || envelope.size() != 3 || !envelope[2].is_string())
    return json(json::value_t::discarded);
  return Parse(envelope[2].get<std::string>());
}

// Every "zrtp-hash" string in `value`, at any depth and in JSON texts held as strings, replaced
// by `given` (when not empty); the first one met is returned.
std::string SwapZrtpHashes(const std::string &given, json *value) {
  std::string signalled;
  if (value->is_string() && value->get<std::string>().find("\"zrtp-hash\"") != std::string::npos) {
    const std::string text = value->get<std::string>();
    json inner = Parse(text);
    signalled = SwapZrtpHashes(given, &inner);
    if (!given.empty() && !signalled.empty())
      *value = inner.dump() + (text.back() == '\n' ? "\n" : "");
    return signalled;
  }
  if (value->is_object()) {
    auto hash = value->find("zrtp-hash");
    if (hash != value->end() && hash->is_string()) {
      signalled = hash->get<std::string>();
      if (!given.empty())
        *hash = given;
    }
  }
  if (value->is_structured()) {
    for (json &member : *value) {
      const std::string inner = SwapZrtpHashes(given, &member);
      if (signalled.empty())
        signalled = inner;
    }
  }
  return signalled;
}

// The signalling body (an object or a list of them, as PeerOf took it) with its peer member set
// to the sender, so that the receiving engine sees the sender as its peer.
void SetPeer(json *body, const std::string &sender) {
  if (body->is_object()) {
    (*body)["user_id"] = sender;
    return;
  }
  for (json &message : *body)
    message["user_id"] = sender;
}

// The peer a call message names (all messages of a list must name the same one), or null.
json PeerOf(const json &body) {
  if (body.is_object())
    return body.value("user_id", json());
  if (!body.is_array() || body.empty() || !body[0].is_object())
    return json();
  const json peer = body[0].value("user_id", json());
  for (const json &message : body) {
    if (!message.is_object() || message.value("user_id", json()) != peer)
      return json();
  }
  return peer;
}

// The session a configuration request names; the zero one when it names none.
std::string SessionOf(const json &request) {
  const json session = request.value("sessionGuid", json());
  return session.is_string() ? session.get<std::string>() : std::string(32, '0');
}

// The session an invite opens (the first invite of a list); empty for any other message.
std::string InvitedSession(const json &body) {
  const json &message = body.is_array() ? body[0] : body;
  if (message.value("type", json()) != "invite")
    return std::string();
  const json session = message.value("sessionGuid", json());
  return session.is_string() ? session.get<std::string>() : std::string();
}

// Takes every candidate but the relayed ones out of a call message's signalling data; answers
// how many it took.
size_t KeepRelayCandidates(json *message) {
  if (!message->is_object() || !message->value("signaling_data", json()).is_string())
    return 0;
  json data = Parse((*message)["signaling_data"].get<std::string>());
  if (!data.is_object() || !data.value("candidate", json()).is_array())
    return 0;
  json kept = json::array();
  for (const json &candidate : data["candidate"]) {
    const json kind = candidate.is_object() ? candidate.value("type", json()) : json();
    if (kind == "turn" || kind == "relay")
      kept.push_back(candidate);
  }
  const size_t taken = data["candidate"].size() - kept.size();
  data["candidate"] = kept;
  (*message)["signaling_data"] = Compact(data);
  return taken;
}

} // namespace

SignalRelay::SignalRelay(size_t hosts) : hosts_(hosts) {}

bool SignalRelay::SetIceServers(const std::string &servers) {
  const json parsed = Parse(servers);
  if (!parsed.is_array())
    return false;
  ice_servers_ = Compact(parsed);
  has_servers_ = !parsed.empty();
  return true;
}

bool SignalRelay::SetZrtpHashes(const std::string &given) {
  const json hashes = Parse(given);
  if (!hashes.is_object())
    return false;
  for (const auto &entry : hashes.items()) {
    if (entry.value().is_string())
      given_hashes_[entry.key()] = entry.value().get<std::string>();
  }
  return true;
}

std::vector<Delivery> SignalRelay::NoteSentLine(size_t host, const std::string &line) {
  Host &state = hosts_.at(host);
  if (line.empty() || line[0] == '#')
    return {};
  if (line[0] == '!') {
    std::istringstream words(line.substr(1));
    std::string directive;
    words >> directive;
    if (directive == "new") {
      state.current = ++state.created;
    } else if (directive == "use") {
      size_t index = 0;
      words >> index;
      state.current = index >= 1 && index <= state.created ? index : 0;
    } else if (directive == "destroy") {
      if (state.account_instance == state.current)
        state.account_instance = 0;
      state.current = 0;
    }
    return {};
  }
  // A message line before any instance makes one.
  if (state.created == 0)
    state.current = ++state.created;
  const json payload = EnvelopePayload(line);
  if (!payload.is_object() || payload.value("command", json()) != "voip_setAccount" ||
      !payload.value("id", json()).is_string() || state.current == 0)
    return {};
  state.account = payload["id"].get<std::string>();
  state.account_instance = state.current;
  std::vector<Delivery> released;
  for (auto held = held_.begin(); held != held_.end();) {
    if (held->peer != state.account) {
      ++held;
      continue;
    }
    released.push_back(Deliver(host, held->body));
    held = held_.erase(held);
  }
  return released;
}

void SignalRelay::Drop(size_t host, const std::string &why) {
  ++dropped_;
  std::fprintf(stderr, "call_driver: signalling of host %zu dropped: %s\n", host + 1, why.c_str());
}

Delivery SignalRelay::Deliver(size_t host, const std::string &body) {
  Host &receiver = hosts_[host];
  const json command = {{"command", "voip_data"}, {"data", body}};
  const json envelope = json::array({0, receiver.next_seq++, Compact(command)});
  ++delivered_;
  return Delivery{host,
                  "!to " + std::to_string(receiver.account_instance) + " " + Compact(envelope)};
}

std::vector<Delivery> SignalRelay::Relay(size_t host, const std::string &page_line) {
  const json line = Parse(page_line);
  if (!line.is_object())
    return {};
  const json payload = line.value("payload", json());
  if (!payload.is_object() || line.value("kind", json()) != 0 ||
      payload.value("command", json()) != "voip_data")
    return {};
  const std::string sender = hosts_.at(host).account;
  if (sender.empty()) {
    Drop(host, "the sending host set no account");
    return {};
  }
  const json data = payload.value("data", json());
  json body = data.is_string() ? Parse(data.get<std::string>()) : json(json::value_t::discarded);
  // "from" is the sender's own account; the peer is named inside the message.
  const json named = PeerOf(body);
  if (!named.is_string() || named.get<std::string>() == sender) {
    Drop(host, "no peer to send to: " + Compact(named));
    return {};
  }
  const std::string peer = named.get<std::string>();
  if (body.is_object() && body.value("type", json()) == "ice_config_request") {
    ++ice_answers_;
    return {Deliver(host, IceConfiguration(peer, SessionOf(body)))};
  }
  const std::string invited = InvitedSession(body);
  SetPeer(&body, sender);
  if (!given_hashes_.empty()) {
    auto given = given_hashes_.find(peer);
    const std::string signalled =
        SwapZrtpHashes(given == given_hashes_.end() ? std::string() : given->second, &body);
    if (!signalled.empty())
      signalled_hashes_.emplace(sender, signalled);
  }
  if (relay_only_ && body.is_array()) {
    for (json &message : body)
      candidates_taken_ += KeepRelayCandidates(&message);
  } else if (relay_only_) {
    candidates_taken_ += KeepRelayCandidates(&body);
  }
  std::vector<Delivery> deliveries;
  SendOrHold(peer, Compact(body), &deliveries);
  // A native account asks for no relay servers: the service hands both sides of a new call
  // the servers for its session.
  if (!invited.empty() && has_servers_ && pushed_sessions_.insert(invited).second) {
    ++ice_pushes_;
    deliveries.push_back(Deliver(host, IceConfiguration(peer, invited)));
    SendOrHold(peer, IceConfiguration(sender, invited), &deliveries);
  }
  return deliveries;
}

void SignalRelay::SendOrHold(const std::string &peer, const std::string &body,
                             std::vector<Delivery> *deliveries) {
  for (size_t i = 0; i < hosts_.size(); ++i) {
    if (hosts_[i].account == peer && hosts_[i].account_instance != 0) {
      deliveries->push_back(Deliver(i, body));
      return;
    }
  }
  held_.push_back({peer, body});
}

std::string SignalRelay::IceConfiguration(const std::string &peer,
                                          const std::string &session) const {
  return Compact({{"type", "ice_configuration"},
                  {"user_id", peer},
                  {"sessionGuid", session},
                  {"ice_servers", Parse(ice_servers_)}});
}

} // namespace call_driver
