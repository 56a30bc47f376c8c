/*
 * Checks the configuration reply through ProtocolReader::Read, so choosing the reader by account
 * and message type is covered along with the parsing. Reply wraps a list of members in the status
 * envelope, and Members supplies a complete valid set that cases extend or damage by text
 * replacement. A table covers the Sefa route, and a shorter test sends the same reply shape down
 * the Trelo route.
 */
#include "libvoip/voip2/protocol/ice_config_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libvoip/voip2/protocol/protocol_reader.h"

namespace voip2 {
namespace {

using Result = ProtocolReaderResult;

const char kGuid[] = "00112233445566778899aabbccddeeff";

// `members` is raw JSON without its surrounding braces, which are added here.
std::string Reply(const std::string &members, int status = 200) {
  return "{\"response\":{\"statusCode\":" + std::to_string(status) + ",\"data\":{" + members +
         "}}}";
}

// The guid has to stay first: a case overwrites two characters at offset 8, just past the eight
// characters of "guid":" and thus the first digits of the identifier. `extra` must start with a
// comma when it is not empty.
std::string Members(const std::string &type = "voip", const std::string &extra = "") {
  return std::string("\"guid\":\"") + kGuid +
         "\",\"stun_addresses\":\"s1;s2\",\"relay_udp_addresses\":\"u\","
         "\"relay_tcp_addresses\":\"\",\"to\":\"12345\",\"type\":\"" +
         type + "\"" + extra;
}

TEST(IceConfigReaderTest, ReplyTable) {
  const std::string session = "0102030405060708090a0b0c0d0e0f10";
  // Kind and target matter only for accepted replies, so failing cases leave them at their
  // defaults.
  struct Case {
    const char *name;
    std::string text;
    bool ok;
    int32_t kind = 0;
    std::string target = "";
  } cases[] = {
      {"voip", Reply(Members()), true, Result::kConfigReply, ""},
      {"pstn target", Reply(Members("PSTN")), true, Result::kConfigReply, "12345"},
      {"lower-case pstn", Reply(Members("pstn")), true, Result::kConfigReply, ""},
      {"for a session", Reply(Members("voip", ",\"guidSession\":\"" + session + "\"")), true,
       Result::kIceConfig, ""},
      {"empty session", Reply(Members("voip", ",\"guidSession\":\"\"")), true, Result::kConfigReply,
       ""},
      {"extra members", Reply(Members("voip", ",\"more\":[1,2],\"x\":{}")), true,
       Result::kConfigReply, ""},
      {"numbers count as texts", Reply(Members("voip", "").replace(0, 0, "\"n\":1,")), true,
       Result::kConfigReply, ""},
      {"status 500", Reply(Members(), 500), false},
      {"no tcp list",
       Reply(std::string("\"guid\":\"") + kGuid +
             "\",\"stun_addresses\":\"\",\"relay_udp_addresses\":\"\",\"to\":\"\","
             "\"type\":\"voip\""),
       false},
      {"list as array",
       Reply(Members("voip").replace(Members("voip").find("\"s1;s2\""), 7, "[\"s1\"]")), false},
      {"guid not hexadecimal", Reply(Members().replace(8, 2, "zz")), false},
      {"session not hexadecimal", Reply(Members("voip", ",\"guidSession\":\"xyz\"")), false},
      {"data not an object", "{\"response\":{\"statusCode\":200,\"data\":\"x\"}}", false},
      {"not JSON", "nope", false},
  };
  for (const Case &c : cases) {
    std::vector<Result> results;
    EXPECT_EQ(ProtocolReader::Read(kAccountSefa, kIncomingSefaConfig,
                                   reinterpret_cast<const uint8_t *>(c.text.data()), c.text.size(),
                                   "", &results, nullptr),
              c.ok)
        << c.name;
    // A refused reply must add no result at all. The assertion also guards the access to the first
    // element below.
    ASSERT_EQ(results.size(), c.ok ? 1u : 0u) << c.name;
    if (!c.ok)
      continue;
    EXPECT_EQ(results[0].kind, c.kind) << c.name;
    EXPECT_EQ(results[0].alloc.target, c.target) << c.name;
    EXPECT_EQ(results[0].alloc.relay_id.ToString(), kGuid) << c.name;
    // Every accepted case shares the server texts from Members: "s1;s2" splits into two entries,
    // and the empty TCP text gives an empty list rather than one empty entry.
    EXPECT_EQ(results[0].alloc.stun, (std::vector<std::string>{"s1", "s2"})) << c.name;
    EXPECT_EQ(results[0].alloc.udp_relays, std::vector<std::string>{"u"}) << c.name;
    EXPECT_TRUE(results[0].alloc.tcp_relays.empty()) << c.name;
    // The other kind carries no session, so there is nothing to compare for it.
    if (c.kind == Result::kIceConfig) {
      EXPECT_EQ(results[0].session.ToString(), session) << c.name;
    }
  }
}

// Uses a PSTN reply because its target is set only after the whole body has been read
// successfully, which makes one comparison enough to show that this route parses it.
TEST(IceConfigReaderTest, TreloReadsTheSameReply) {
  const std::string text = Reply(Members("PSTN"));
  std::vector<Result> results;
  ASSERT_TRUE(ProtocolReader::Read(kAccountTrelo, kIncomingTreloConfig,
                                   reinterpret_cast<const uint8_t *>(text.data()), text.size(),
                                   "someone", &results, nullptr));
  EXPECT_EQ(results[0].alloc.target, "12345");
}

} // namespace
} // namespace voip2
