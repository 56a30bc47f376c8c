/*
 * Tests the page transport from both ends. NativeProtocolWriter runs against a RecordingSink, and
 * its bytes are compared with fixed text or fed back through ProtocolReader; hand-written JSON
 * covers input that the writer does not produce. All tests use one fixed session. Counts are
 * asserted before an element is indexed, so a wrong count stops the test instead of reading past
 * the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libvoip/voip2/protocol/native_protocol_writer.h"
#include "libvoip/voip2/protocol/protocol_reader.h"
#include "libvoip/voip2/protocol/recording_sink.h"

namespace voip2 {
namespace {

using Result = ProtocolReaderResult;

// Sixteen bytes, 01 to 10 in hexadecimal, in lower case; the text must match what ToString writes,
// because the expected JSON embeds it.
const char kSessionText[] = "0102030405060708090a0b0c0d0e0f10";

im::SessionGuid Session() {
  im::SessionGuid session;
  session.FromString(kSessionText);
  return session;
}

// Reads with an empty sender name, which turns off the check against the peer, so these tests see
// the decoding rules alone.
bool ReadNative(const std::string &text, std::vector<Result> *results) {
  return ProtocolReader::Read(kAccountNative, kIncomingNative,
                              reinterpret_cast<const uint8_t *>(text.data()), text.size(), "",
                              results, nullptr);
}

// Members come out in byte order of their keys with one line feed at the end, whatever order the
// writer set them in.
TEST(NativeProtocolTest, WritesTheCompactObjectsByteForByte) {
  RecordingSink sink;
  NativeProtocolWriter writer(&sink, "me");
  writer.WriteInvite("42", Session(), "x", im::SessionAllocPrms(), true);
  // An empty payload is still written as an empty "signaling_data", and without busy there is no
  // subtype member.
  writer.WriteDecline("42", Session(), "", false);
  writer.WriteDecline("42", Session(), "", true);
  // The zero session leaves out sessionGuid altogether, and the last argument, true here and false
  // below, changes nothing in the text.
  writer.WriteIceConfigRequest("42", im::SessionGuid(), true);
  writer.WriteIceConfigRequest("42", Session(), false);
  const std::string session = std::string("\"sessionGuid\":\"") + kSessionText + "\"";
  const std::string expected[] = {
      "{" + session +
          ",\"signaling_data\":\"x\",\"type\":\"invite\",\"user_id\":\"42\","
          "\"video\":true}\n",
      "{" + session + ",\"signaling_data\":\"\",\"type\":\"decline\",\"user_id\":\"42\"}\n",
      "{" + session +
          ",\"signaling_data\":\"\",\"subtype\":\"busy\",\"type\":\"decline\","
          "\"user_id\":\"42\"}\n",
      "{\"type\":\"ice_config_request\",\"user_id\":\"42\"}\n",
      "{" + session + ",\"type\":\"ice_config_request\",\"user_id\":\"42\"}\n",
  };
  // Only the two declines are posted as final messages.
  const bool finals[] = {false, true, true, false, false};
  ASSERT_EQ(sink.messages.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(sink.messages[i].bytes, expected[i]) << i;
    EXPECT_EQ(sink.messages[i].kind, kOutgoingNative) << i;
    EXPECT_EQ(sink.messages[i].final_message, finals[i]) << i;
    EXPECT_EQ(sink.messages[i].account, "me") << i;
    EXPECT_EQ(sink.messages[i].peer, "42") << i;
  }
  EXPECT_EQ(sink.messages[0].session, Session().Bytes());
}

TEST(NativeProtocolTest, EveryMessageReadsBack) {
  struct Case {
    const char *name;
    // The lambdas capture nothing, so they convert to a plain function pointer; Session() is a
    // free function that they can call.
    void (*write)(ProtocolWriter *);
    int32_t kind = 0;
    bool video = false;
    Result::DeclineEx reason = Result::kNoReason;
  } cases[] = {
      {"invite video",
       [](ProtocolWriter *w) { w->WriteInvite("42", Session(), "{\"a\":\"b\"}\n", {}, true); },
       Result::kInvite, true, Result::kNoReason},
      {"invite audio", [](ProtocolWriter *w) { w->WriteInvite("42", Session(), "sd", {}, false); },
       Result::kInvite, false, Result::kNoReason},
      {"accept", [](ProtocolWriter *w) { w->WriteAccept("42", Session(), "sd", true); },
       Result::kAccept, true, Result::kNoReason},
      {"decline", [](ProtocolWriter *w) { w->WriteDecline("42", Session(), "sd", false); },
       Result::kDecline, false, Result::kDeclined},
      {"busy", [](ProtocolWriter *w) { w->WriteDecline("42", Session(), "sd", true); },
       Result::kDecline, false, Result::kBusy},
      {"transport", [](ProtocolWriter *w) { w->WriteTransportMsg("42", Session(), "sd"); },
       Result::kSignalingData, false, Result::kNoReason},
  };
  for (const Case &c : cases) {
    // Each case gets its own sink and writer, so the message to read back is always the first.
    RecordingSink sink;
    NativeProtocolWriter writer(&sink, "me");
    c.write(&writer);
    ASSERT_EQ(sink.messages.size(), 1u) << c.name;
    std::vector<Result> results;
    ASSERT_TRUE(ReadNative(sink.messages[0].bytes, &results)) << c.name;
    ASSERT_EQ(results.size(), 1u) << c.name;
    EXPECT_EQ(results[0].kind, c.kind) << c.name;
    EXPECT_EQ(results[0].peer, "42") << c.name;
    EXPECT_EQ(results[0].session, Session()) << c.name;
    EXPECT_EQ(results[0].video, c.video) << c.name;
    EXPECT_EQ(results[0].decline_reason, c.reason) << c.name;
    // Payloads differ between cases, so this only checks that one arrived. The first holds quotes
    // and a line feed, so it passes through JSON escaping both ways.
    EXPECT_NE(results[0].signaling_data, "") << c.name;
  }
}

TEST(NativeProtocolTest, ReaderRules) {
  // Valid session and user members for the cases to append, so that a refusal comes from the
  // member under test.
  const std::string s = std::string("\"sessionGuid\":\"") + kSessionText + "\",\"user_id\":\"7\"";
  struct Case {
    std::string text;
    bool ok;
    // For a refused text, kind and reason are not compared.
    int32_t kind = 0;
    Result::DeclineEx reason = Result::kNoReason;
  } cases[] = {
      {"{\"type\":\"invite\"," + s + "}", false, 0, Result::kNoReason},
      {"{\"type\":\"invite\",\"video\":1," + s + "}", false, 0, Result::kNoReason},
      {"{\"type\":\"decline\"," + s + "}", true, Result::kDecline, Result::kDeclined},
      {"{\"type\":\"decline\",\"subtype\":\"missed\"," + s + "}", true, Result::kMissedCall,
       Result::kDeclined},
      {"{\"type\":\"decline\",\"subtype\":\"handled_by_another_instance\"," + s + "}", true,
       Result::kDecline, Result::kHandledByAnotherInstance},
      {"{\"type\":\"ringing\"," + s + "}", true, Result::kRinging, Result::kNoReason},
      {"{\"type\":\"something\"," + s + "}", true, Result::kUnknown, Result::kNoReason},
      {"{\"type\":\"ringing\",\"user_id\":\"7\"}", false, 0, Result::kNoReason},
      {"{\"type\":\"ringing\",\"user_id\":7,\"sessionGuid\":\"00\"}", false, 0, Result::kNoReason},
      {"{\"type\":1," + s + "}", false, 0, Result::kNoReason},
      {"{\"type\":\"ringing\",\"user_id\":\"7\",\"sessionGuid\":\"01zz\"}", false, 0,
       Result::kNoReason},
      {"\"ringing\"", false, 0, Result::kNoReason},
      {"", false, 0, Result::kNoReason},
  };
  for (const Case &c : cases) {
    std::vector<Result> results;
    EXPECT_EQ(ReadNative(c.text, &results), c.ok) << c.text;
    // A refused text must leave no record behind and an accepted one exactly one, even when its
    // type is unknown.
    ASSERT_EQ(results.size(), c.ok ? 1u : 0u) << c.text;
    if (c.ok) {
      EXPECT_EQ(results[0].kind, c.kind) << c.text;
      EXPECT_EQ(results[0].decline_reason, c.reason) << c.text;
      EXPECT_EQ(results[0].peer, "7") << c.text;
    }
  }
}

// The middle invite has no video member and is dropped, yet the read succeeds and the two around
// it keep their order.
TEST(NativeProtocolTest, ArrayKeepsTheElementsThatDecode) {
  const std::string s = std::string("\"sessionGuid\":\"") + kSessionText + "\",\"user_id\":\"7\"";
  std::vector<Result> results;
  EXPECT_TRUE(ReadNative("[{\"type\":\"ringing\"," + s + "},{\"type\":\"invite\"," + s +
                             "},{\"type\":\"transport_msg\"," + s + "}]",
                         &results));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].kind, Result::kRinging);
  EXPECT_EQ(results[1].kind, Result::kSignalingData);
}

// Unusable entries are skipped and the message still reads: a foreign credential type, a number in
// place of a URL, or a TURN URL without a transport value. Two cases refuse the whole message: a
// TURN relay with a transport but no credentials, and a server list that is text instead of an
// array.
TEST(NativeProtocolTest, IceConfiguration) {
  // The object is left open: each case adds its own server member, starting with a comma, and the
  // loop adds the closing brace.
  const std::string head = std::string("{\"type\":\"ice_configuration\",\"user_id\":\"7\","
                                       "\"sessionGuid\":\"") +
                           kSessionText + "\"";
  struct Case {
    const char *name;
    std::string servers;
    bool ok;
    // The defaults let a refused case stop after ok, since its lists are not compared.
    std::vector<std::string> stun = {};
    std::vector<std::string> udp = {};
    std::vector<std::string> tcp = {};
    // A username can be set without any relay: the entry with a username but no credential adds no
    // server, yet leaves "u" here.
    std::string username = "";
    std::string credential = "";
  } cases[] = {
      {"no servers", "", true, {}, {}, {}, "", ""},
      {"turn with password",
       ",\"ice_servers\":[{\"urls\":\"turn:198.51.100.1:3478?transport=udp\",\"username\":\"u\","
       "\"credentialType\":\"password\",\"credential\":\"p\"}]",
       true,
       {},
       {"198.51.100.1:3478"},
       {},
       "u",
       "p"},
      {"turn without credentials",
       ",\"ice_servers\":[{\"urls\":[\"turn:198.51.100.1:3478?transport=tcp\"]}]", false},
      {"stun only",
       ",\"ice_servers\":[{\"urls\":[\"stun:192.0.2.1:3478\",\"stun:192.0.2.2:1\"]}]",
       true,
       {"192.0.2.1:3478", "192.0.2.2:1"},
       {},
       {},
       "",
       ""},
      {"turn without transport",
       ",\"ice_servers\":[{\"urls\":[\"turn:198.51.100.1:3478\","
       "\"turn:198.51.100.1:3478?transport=\"]}]",
       true,
       {},
       {},
       {},
       "",
       ""},
      {"password without credential is skipped",
       ",\"ice_servers\":[{\"urls\":\"turn:h:1?transport=tcp\",\"username\":\"u\","
       "\"credentialType\":\"password\"}]",
       true,
       {},
       {},
       {},
       "u",
       ""},
      {"other credential type is skipped",
       ",\"ice_servers\":[{\"urls\":\"stun:h:1\",\"credentialType\":\"oauth\"},"
       "{\"urls\":5},7,{\"urls\":\"nocolon\"}]",
       true,
       {},
       {},
       {},
       "",
       ""},
      {"wrong type", ",\"ice_servers\":\"stun:h:1\"", false},
  };
  for (const Case &c : cases) {
    std::vector<Result> results;
    EXPECT_EQ(ReadNative(head + c.servers + "}", &results), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_TRUE(results.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(results.size(), 1u) << c.name;
    const im::SessionAllocPrms &alloc = results[0].alloc;
    EXPECT_EQ(results[0].kind, Result::kIceConfig) << c.name;
    // The message names no separate relay id, so the allocation must carry the session as its id.
    EXPECT_EQ(alloc.relay_id, Session()) << c.name;
    EXPECT_EQ(alloc.stun, c.stun) << c.name;
    // The transport parameter picks the UDP or TCP list; the scheme and the query are cut off,
    // which leaves host and port.
    EXPECT_EQ(alloc.udp_relays, c.udp) << c.name;
    EXPECT_EQ(alloc.tcp_relays, c.tcp) << c.name;
    EXPECT_EQ(alloc.relay_username, c.username) << c.name;
    EXPECT_EQ(alloc.relay_credential, c.credential) << c.name;
  }
}

} // namespace
} // namespace voip2
