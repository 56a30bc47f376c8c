/*
 * Tests feed complete JSON blocks through ProtocolReader::ReadCallSettings and check the resulting
 * invite. The signalling text is mostly checked by reading it back with SignalingDataReader, so
 * writer and reader are exercised together; one test pins the exact text. Block supplies valid
 * mandatory members, letting the optional-member tests vary only what they append.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libvoip/voip2/protocol/protocol_reader.h"
#include "libvoip/voip2/protocol/signaling_data_reader.h"

namespace voip2 {
namespace {

const char kSession[] = "0102030405060708090a0b0c0d0e0f10";

// Extra members are pasted in as raw JSON, so `extra` must begin with a comma and `head`, when
// used, must end with one. The fixed flags value 3 turns on both video and fast connect, and the
// time-out is 30.
std::string Block(const std::string &extra, const std::string &head = "") {
  return "{" + head + "\"0\":0,\"1\":\"caller\",\"2\":\"" + kSession + "\",\"3\":30,\"17\":3" +
         extra + "}";
}

bool Read(const std::string &text, ProtocolReaderResult *result) {
  return ProtocolReader::ReadCallSettings(reinterpret_cast<const uint8_t *>(text.data()),
                                          text.size(), result);
}

TEST(CallSettingsReaderTest, FullBlockBecomesAnInvite) {
  // Good and bad entries are mixed on purpose: codec 42, the IP `true`, IP index 9 and the port
  // owner "x" must vanish without disturbing the entries beside them.
  const std::string text =
      Block(",\"4\":[6,\"speex\",42],\"5\":[1,0,\"av1\",9],\"6\":[640,480,15,-20],"
            "\"7\":[3221225985,\"198.51.100.7\",true],\"8\":[0,3478,1,3479],\"9\":[1,500,9,1],"
            "\"10\":[0,443,\"x\",1],\"11\":[\"audio_rtp\"],\"12\":[\"udp\",5],\"13\":[\"local\"],"
            "\"14\":[\"u\",\"p\"],"
            "\"15\":[{\"0\":0,\"1\":0,\"2\":1,\"3\":0,\"4\":0,\"5\":2,\"6\":0.5,\"7\":[1,5000]},"
            "{\"0\":0,\"3\":1,\"4\":0,\"7\":[1,5000]},{\"0\":0,\"3\":0,\"4\":0,\"7\":[2,5000]}],"
            "\"16\":[\"m@x\",13,3,\"n@x\",0,1]");
  ProtocolReaderResult result;
  ASSERT_TRUE(Read(text, &result));
  EXPECT_EQ(result.kind, ProtocolReaderResult::kInvite);
  EXPECT_TRUE(result.from_call_settings);
  EXPECT_EQ(result.peer, "caller");
  EXPECT_EQ(result.session.ToString(), kSession);
  EXPECT_EQ(result.alloc.relay_id, result.session);
  EXPECT_TRUE(result.video);
  EXPECT_EQ(result.alloc.stun, (std::vector<std::string>{"192.0.2.1:3478", "198.51.100.7:3479"}));
  EXPECT_EQ(result.alloc.udp_relays, std::vector<std::string>{"198.51.100.7:500"});
  EXPECT_EQ(result.alloc.tcp_relays, std::vector<std::string>{"192.0.2.1:443"});

  SignalingDataReader signaling(result.signaling_data);
  uint32_t timeout = 0;
  EXPECT_TRUE(signaling.ReadTimeoutSec(&timeout));
  EXPECT_EQ(timeout, 30u);
  bool fast_connect = false;
  EXPECT_TRUE(signaling.ReadFastConnect(&fast_connect));
  EXPECT_TRUE(fast_connect);
  CodecSettings codecs;
  EXPECT_TRUE(signaling.ReadCodecs(&codecs));
  EXPECT_EQ(codecs.audio, (std::vector<std::string>{"opus", "speex"}));
  // Indexes 1 and 0 map to the table's "h264" and "vp8", "av1" passes through as a literal name,
  // and 9 is out of range.
  EXPECT_EQ(codecs.video, (std::vector<std::string>{"h264", "vp8", "av1"}));
  EXPECT_EQ(codecs.width, 640u);
  EXPECT_EQ(codecs.fps, 15u);
  // The block carries -20, which is below the accepted minimum of -16.
  EXPECT_EQ(codecs.cmpl, 0);
  std::vector<cricket::Candidate> candidates;
  ASSERT_TRUE(signaling.ReadCandidate(&candidates));
  // Only the first of three candidates survives. The second points at protocol 5, which is not a
  // text, and the third at the IP entry `true`, which was stored as 0.
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0].name(), "audio_rtp");
  EXPECT_EQ(candidates[0].username(), "u");
  EXPECT_EQ(candidates[0].password(), "p");
  EXPECT_EQ(candidates[0].generation(), 2u);
  EXPECT_EQ(candidates[0].address().ToString(), "198.51.100.7:5000");
  ConfPeerMap peers;
  EXPECT_TRUE(signaling.ReadPeerList(&peers));
  ASSERT_EQ(peers.size(), 2u);
  // Flags 13 are 1 + 4 + 8. Inviter 3 is one past the two entries and so names the caller, while
  // the second peer's inviter 1 names the first entry.
  EXPECT_TRUE(peers["m@x"].confirmed);
  EXPECT_TRUE(peers["m@x"].audio);
  EXPECT_TRUE(peers["m@x"].video);
  EXPECT_FALSE(peers["m@x"].support_conf);
  EXPECT_EQ(peers["m@x"].invited_by, "caller");
  EXPECT_EQ(peers["n@x"].invited_by, "m@x");
  EXPECT_FALSE(peers["n@x"].confirmed);
}

TEST(CallSettingsReaderTest, MinimalBlockRebuildsTheSignalingDataText) {
  ProtocolReaderResult result;
  ASSERT_TRUE(Read(Block(""), &result));
  // The text is compared whole, including member order and the final line break. Fast connect
  // appears as 2 rather than 1 because the masked flag bit is written as it is, and absent audio
  // codecs appear as null.
  EXPECT_EQ(
      result.signaling_data,
      "{\"audio\":null,\"fast_connect\":2,\"peerList\":[],\"timeoutSec\":30,\"video\":{\"cap\":"
      "{\"cmpl\":0,\"fps\":0,\"height\":0,\"width\":0}}}\n");
}

// Each failing case breaks one requirement. "[1]" is valid JSON that passes the parser's emptiness
// check, so it reaches the test for an object root.
TEST(CallSettingsReaderTest, MandatoryMembers) {
  struct Case {
    const char *name;
    std::string text;
    bool ok;
  } cases[] = {
      {"minimal", Block(""), true},
      {"version 1",
       "{\"0\":1,\"1\":\"c\",\"2\":\"" + std::string(kSession) + "\",\"3\":1,\"17\":0}", false},
      {"empty caller",
       "{\"0\":0,\"1\":\"\",\"2\":\"" + std::string(kSession) + "\",\"3\":1,\"17\":0}", false},
      {"short session", "{\"0\":0,\"1\":\"c\",\"2\":\"0102\",\"3\":1,\"17\":0}", false},
      {"session with foreign digits",
       "{\"0\":0,\"1\":\"c\",\"2\":\"zz02030405060708090a0b0c0d0e0f10\",\"3\":1,\"17\":0}", false},
      {"no timeout", "{\"0\":0,\"1\":\"c\",\"2\":\"" + std::string(kSession) + "\",\"17\":0}",
       false},
      {"no flags", "{\"0\":0,\"1\":\"c\",\"2\":\"" + std::string(kSession) + "\",\"3\":1}", false},
      {"array", "[1]", false},
      {"not JSON", "{", false},
  };
  for (const Case &c : cases) {
    ProtocolReaderResult result;
    EXPECT_EQ(Read(c.text, &result), c.ok) << c.name;
  }
}

TEST(CallSettingsReaderTest, MalformedOptionalMembersAreSkipped) {
  struct Case {
    const char *name;
    std::string extra;
    size_t stun;
    size_t peers;
  } cases[] = {
      {"odd server list", ",\"7\":[1],\"8\":[0,1,0]", 0, 0},
      {"peer list of four", ",\"16\":[\"a\",1,0,\"b\"]", 0, 0},
      {"peer triple of wrong types", ",\"16\":[\"a\",1,0,\"b\",\"x\",0]", 0, 0},
      {"server lists of wrong type", ",\"7\":{},\"8\":\"x\"", 0, 0},
  };
  for (const Case &c : cases) {
    ProtocolReaderResult result;
    // The read itself must succeed, since broken optional members may only empty their own lists.
    ASSERT_TRUE(Read(Block(c.extra), &result)) << c.name;
    EXPECT_EQ(result.alloc.stun.size(), c.stun) << c.name;
    ConfPeerMap peers;
    EXPECT_TRUE(SignalingDataReader(result.signaling_data).ReadPeerList(&peers)) << c.name;
    EXPECT_EQ(peers.size(), c.peers) << c.name;
  }
}

} // namespace
} // namespace voip2
