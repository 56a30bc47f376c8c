// The relay carries a host's signalling to the host whose account it names, with the body's
// peer set to the sender, to that host's main instance; what cannot be delivered is dropped.
#include "tools/call_driver/signal_relay.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace call_driver {
namespace {

using nlohmann::json;

std::string Envelope(int kind, int seq, const json &payload) {
  return json::array({kind, seq, payload.dump()}).dump();
}
std::string Account(const std::string &id) {
  return Envelope(0, 1, {{"command", "voip_setAccount"}, {"id", id}});
}
std::string FirstMessage() { return R"({"instance_type":"main","voip_path":"/tmp/d"})"; }

// A page line of a host carrying outgoing signalling: "from" is its own account, the data names
// the peer.
std::string Signalling(const json &data, int kind = 0, const std::string &from = "alice") {
  json payload = {{"command", "voip_data"},
                  {"from", from},
                  {"data", data.is_string() ? data : json(data.dump())},
                  {"msg_idx", 3},
                  {"voipOutgoingMsg", 30}};
  return json({{"instance", 1}, {"kind", kind}, {"seq", 4}, {"payload", payload}}).dump();
}

const json kInvite = {
    {"type", "invite"}, {"user_id", "bob"}, {"sessionGuid", "00ff"}, {"video", true}};

json To(const std::string &peer, json message) {
  message["user_id"] = peer;
  return message;
}

// The "!to N" line carrying the body to instance N of the receiving host.
std::string Delivered(size_t instance, int seq, json body) {
  return "!to " + std::to_string(instance) + " " +
         Envelope(0, seq, {{"command", "voip_data"}, {"data", body.dump()}});
}

enum Outcome { kDelivered, kHeld, kDropped };

TEST(SignalRelayTest, SignallingReachesTheNamedPeersMainInstance) {
  struct Case {
    const char *name;
    std::vector<std::pair<size_t, std::string>> sent; // lines the driver sent, by host
    std::string page_line;                            // written by host 0
    Outcome outcome;
    size_t to_host;
    std::string line;
  };
  json invite_from_alice = kInvite;
  invite_from_alice["user_id"] = "alice";
  json list_from_alice = json::array({invite_from_alice, invite_from_alice});
  const std::vector<std::pair<size_t, std::string>> both = {
      {0, FirstMessage()}, {0, Account("alice")}, {1, FirstMessage()}, {1, Account("bob")}};
  auto with = [&](std::vector<std::pair<size_t, std::string>> more) {
    std::vector<std::pair<size_t, std::string>> lines = both;
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  };
  const Case cases[] = {
      {"invite", both, Signalling(kInvite), kDelivered, 1, Delivered(1, 1, invite_from_alice)},
      {"a list of messages", both, Signalling(json::array({kInvite, kInvite})), kDelivered, 1,
       Delivered(1, 1, list_from_alice)},
      {"to the instance that took the account",
       {{0, FirstMessage()},
        {0, Account("alice")},
        {1, "!new 0 0"},
        {1, R"({"instance_type":"secondary"})"},
        {1, "!new"},
        {1, FirstMessage()},
        {1, Account("bob")},
        {1, "!use 1"}},
       Signalling(kInvite),
       kDelivered,
       1,
       Delivered(2, 1, invite_from_alice)},
      {"a later account replaces the first", with({{1, Account("carol")}}), Signalling(kInvite),
       kHeld, 0, ""},
      {"unknown peer", both, Signalling(To("dave", kInvite)), kHeld, 0, ""},
      {"receiver's main instance destroyed", with({{1, "!destroy"}}), Signalling(kInvite), kHeld, 0,
       ""},
      {"to itself", both, Signalling(To("alice", kInvite)), kDropped, 0, ""},
      {"sender without an account",
       {{0, FirstMessage()}, {1, FirstMessage()}, {1, Account("bob")}},
       Signalling(kInvite),
       kDropped,
       0,
       ""},
      {"data that is no JSON", both, Signalling(json("{\"type\":")), kDropped, 0, ""},
      {"data that is no call message", both, Signalling(json::array({1, 2})), kDropped, 0, ""},
      {"empty list", both, Signalling(json::array()), kDropped, 0, ""},
      {"a list naming two peers", both, Signalling(json::array({kInvite, To("carol", kInvite)})),
       kDropped, 0, ""},
      {"a message naming no peer", both, Signalling({{"type", "invite"}}), kDropped, 0, ""},
  };
  for (const Case &test : cases) {
    SignalRelay relay(2);
    for (const auto &[host, line] : test.sent)
      relay.NoteSentLine(host, line);
    const std::vector<Delivery> deliveries = relay.Relay(0, test.page_line);
    ASSERT_EQ(test.outcome == kDelivered ? 1u : 0u, deliveries.size()) << test.name;
    EXPECT_EQ(test.outcome == kDelivered ? 1u : 0u, relay.delivered()) << test.name;
    EXPECT_EQ(test.outcome == kHeld ? 1u : 0u, relay.held()) << test.name;
    EXPECT_EQ(test.outcome == kDropped ? 1u : 0u, relay.dropped()) << test.name;
    if (deliveries.empty())
      continue;
    EXPECT_EQ(test.to_host, deliveries[0].host) << test.name;
    EXPECT_EQ(test.line, deliveries[0].line) << test.name;
  }
}

TEST(SignalRelayTest, HeldSignallingGoesOutWhenAHostTakesThePeersAccount) {
  SignalRelay relay(3);
  relay.NoteSentLine(0, FirstMessage());
  relay.NoteSentLine(0, Account("alice"));
  json ringing = kInvite;
  ringing["type"] = "ringing";
  EXPECT_TRUE(relay.Relay(0, Signalling(kInvite)).empty());
  EXPECT_TRUE(relay.Relay(0, Signalling(To("carol", kInvite))).empty());
  EXPECT_TRUE(relay.Relay(0, Signalling(ringing)).empty());
  relay.NoteSentLine(1, FirstMessage());
  const std::vector<Delivery> released = relay.NoteSentLine(1, Account("bob"));
  json invite_from_alice = kInvite;
  invite_from_alice["user_id"] = "alice";
  json ringing_from_alice = ringing;
  ringing_from_alice["user_id"] = "alice";
  ASSERT_EQ(2u, released.size());
  EXPECT_EQ(1u, released[0].host);
  EXPECT_EQ(Delivered(1, 1, invite_from_alice), released[0].line);
  EXPECT_EQ(Delivered(1, 2, ringing_from_alice), released[1].line);
  EXPECT_EQ(1u, relay.held()); // carol's
  EXPECT_EQ(2u, relay.delivered());
}

TEST(SignalRelayTest, OtherPageLinesAreNotSignalling) {
  const std::string lines[] = {
      "not json",
      R"({"instance":1,"message":"plain text"})",
      Signalling(kInvite, 2), // a reply whose payload looks like signalling
      json({{"instance", 1}, {"kind", 0}, {"seq", 1}, {"payload", {{"command", "voip_viewAdded"}}}})
          .dump(),
  };
  SignalRelay relay(2);
  relay.NoteSentLine(0, Account("alice"));
  relay.NoteSentLine(1, Account("bob"));
  for (const std::string &line : lines) {
    EXPECT_TRUE(relay.Relay(0, line).empty()) << line;
  }
  EXPECT_EQ(0u, relay.dropped());
}

TEST(SignalRelayTest, TheRelayAnswersConfigurationRequestsItself) {
  const json turn = json::array(
      {{{"urls", json::array({"stun:127.0.0.1:3478", "turn:127.0.0.1:3478?transport=udp"})},
        {"username", "demo"},
        {"credentialType", "password"},
        {"credential", "secret"}}});
  const std::string zero(32, '0');
  const json session_request = {
      {"type", "ice_config_request"}, {"user_id", "bob"}, {"sessionGuid", "00ff"}};
  const json plain_request = {{"type", "ice_config_request"}, {"user_id", "bob"}};
  const json odd_session = {{"type", "ice_config_request"}, {"user_id", "bob"}, {"sessionGuid", 5}};
  auto answer = [](const std::string &session, const json &servers) {
    return json({{"type", "ice_configuration"},
                 {"user_id", "bob"},
                 {"sessionGuid", session},
                 {"ice_servers", servers}});
  };
  struct Case {
    const char *name;
    std::string servers; // empty: none set
    json request;
    json expected;
  } cases[] = {
      {"direct: no servers", "", session_request, answer("00ff", json::array())},
      {"the relay's servers", turn.dump(), session_request, answer("00ff", turn)},
      {"no session: the zero one", turn.dump(), plain_request, answer(zero, turn)},
      {"a session that is no text", "", odd_session, answer(zero, json::array())},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    SignalRelay relay(2);
    relay.NoteSentLine(0, Account("alice"));
    relay.NoteSentLine(1, Account("bob"));
    if (!test.servers.empty()) {
      ASSERT_TRUE(relay.SetIceServers(test.servers));
    }
    const std::vector<Delivery> deliveries = relay.Relay(0, Signalling(test.request));
    ASSERT_EQ(1u, deliveries.size());
    const Delivery *delivery = &deliveries[0];
    // Back to the asking host, never on to the peer.
    EXPECT_EQ(0u, delivery->host);
    EXPECT_EQ(Delivered(1, 1, test.expected), delivery->line);
    EXPECT_EQ(1u, relay.ice_answers());
  }
}

TEST(SignalRelayTest, ANewCallsInviteBringsBothSidesTheServersOfItsSession) {
  const json turn = json::array({{{"urls", "turn:127.0.0.1:3478?transport=udp"},
                                  {"username", "demo"},
                                  {"credentialType", "password"},
                                  {"credential", "secret"}}});
  auto configuration = [&](const std::string &peer) {
    return json({{"type", "ice_configuration"},
                 {"user_id", peer},
                 {"sessionGuid", "00ff"},
                 {"ice_servers", turn}});
  };
  SignalRelay relay(2);
  relay.NoteSentLine(0, Account("alice"));
  ASSERT_TRUE(relay.SetIceServers(turn.dump()));
  // Bob is not online yet: his part waits with the invite, in order.
  const std::vector<Delivery> sent = relay.Relay(0, Signalling(json::array({kInvite})));
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(0u, sent[0].host);
  EXPECT_EQ(Delivered(1, 1, configuration("bob")), sent[0].line);
  const std::vector<Delivery> released = relay.NoteSentLine(1, Account("bob"));
  ASSERT_EQ(2u, released.size());
  EXPECT_EQ(Delivered(1, 1, json::array({To("alice", kInvite)})), released[0].line);
  EXPECT_EQ(Delivered(1, 2, configuration("alice")), released[1].line);
  // The same session again, and what is no invite, bring nothing more.
  json accept = kInvite;
  accept["type"] = "accept";
  EXPECT_EQ(1u, relay.Relay(0, Signalling(kInvite)).size());
  EXPECT_EQ(1u, relay.Relay(0, Signalling(accept)).size());
  EXPECT_EQ(1u, relay.ice_pushes());
}

TEST(SignalRelayTest, RelayOnlyCarriesNothingButRelayedCandidates) {
  auto with_candidates = [](json message, const std::vector<std::string> &kinds) {
    json candidates = json::array();
    for (const std::string &kind : kinds)
      candidates.push_back({{"type", kind}, {"ip", "192.0.2.2"}, {"port", "4000"}});
    message["signaling_data"] = json({{"candidate", candidates}, {"jb_flags", 3}}).dump();
    return message;
  };
  const json mixed = with_candidates(kInvite, {"local", "stun", "turn", "relay"});
  const json relayed = with_candidates(To("alice", kInvite), {"turn", "relay"});
  json no_data = kInvite;
  no_data.erase("signaling_data");
  struct Case {
    const char *name;
    json sent;
    json delivered;
    size_t taken;
  } cases[] = {
      {"a message", mixed, relayed, 2},
      {"a list", json::array({mixed, mixed}), json::array({relayed, relayed}), 4},
      {"no signalling data", kInvite, To("alice", kInvite), 0},
      {"only direct ones", with_candidates(kInvite, {"local"}),
       with_candidates(To("alice", kInvite), {}), 1},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    SignalRelay relay(2);
    relay.NoteSentLine(0, Account("alice"));
    relay.NoteSentLine(1, Account("bob"));
    relay.SetRelayOnly(true);
    const std::vector<Delivery> deliveries = relay.Relay(0, Signalling(test.sent));
    ASSERT_EQ(1u, deliveries.size());
    EXPECT_EQ(Delivered(1, 1, test.delivered), deliveries[0].line);
    EXPECT_EQ(test.taken, relay.candidates_taken());
  }
}

TEST(SignalRelayTest, AMiddlemanHandsEachAccountTheZrtpHashItWasGiven) {
  auto with_hash = [](json message, const std::string &hash) {
    message["signaling_data"] = json({{"zrtp-hash", hash}, {"jb_flags", 3}}).dump() + "\n";
    return message;
  };
  SignalRelay relay(2);
  relay.NoteSentLine(0, Account("alice"));
  relay.NoteSentLine(1, Account("bob"));
  EXPECT_FALSE(relay.SetZrtpHashes(R"(["1.10 77"])"));
  ASSERT_TRUE(relay.SetZrtpHashes(R"({"bob":"1.10 77"})"));
  const std::vector<Delivery> deliveries =
      relay.Relay(0, Signalling(with_hash(kInvite, "1.10 aa")));
  ASSERT_EQ(1u, deliveries.size());
  EXPECT_EQ(Delivered(1, 1, with_hash(To("alice", kInvite), "1.10 77")), deliveries[0].line);
  EXPECT_EQ((std::map<std::string, std::string>{{"alice", "1.10 aa"}}),
            relay.signalled_zrtp_hashes());
}

TEST(SignalRelayTest, IceServersMustBeAList) {
  SignalRelay relay(1);
  relay.NoteSentLine(0, Account("alice"));
  ASSERT_TRUE(relay.SetIceServers(R"([{"urls":"stun:127.0.0.1:1"}])"));
  for (const char *refused : {"", "{}", "not json", R"("stun:127.0.0.1:1")", "[1,"})
    EXPECT_FALSE(relay.SetIceServers(refused)) << refused;
  const json request = {{"type", "ice_config_request"}, {"user_id", "bob"}};
  const json answer = json::parse(
      json::parse(json::parse(relay.Relay(0, Signalling(request)).at(0).line.substr(5))[2]
                      .get<std::string>())["data"]
          .get<std::string>());
  EXPECT_EQ(json::parse(R"([{"urls":"stun:127.0.0.1:1"}])"), answer["ice_servers"]);
}

TEST(SignalRelayTest, EachReceiverNumbersItsDeliveries) {
  SignalRelay relay(2);
  for (size_t host : {0u, 1u})
    relay.NoteSentLine(host, FirstMessage());
  relay.NoteSentLine(0, Account("alice"));
  relay.NoteSentLine(1, Account("bob"));
  json to_alice = kInvite;
  to_alice["user_id"] = "bob";
  json to_bob = kInvite;
  to_bob["user_id"] = "alice";
  EXPECT_EQ(Delivered(1, 1, to_bob), relay.Relay(0, Signalling(kInvite)).at(0).line);
  EXPECT_EQ(Delivered(1, 2, to_bob), relay.Relay(0, Signalling(kInvite)).at(0).line);
  EXPECT_EQ(Delivered(1, 1, to_alice),
            relay.Relay(1, Signalling(To("alice", kInvite), 0, "bob")).at(0).line);
  EXPECT_EQ("alice", relay.account(0));
  EXPECT_EQ(3u, relay.delivered());
}

} // namespace
} // namespace call_driver
