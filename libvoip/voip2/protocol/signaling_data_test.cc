/*
 * Pins the JSON that the writer produces and the rules by which the reader takes it back. The
 * first tests compare the writer's output byte for byte, then one test sends values through both
 * classes. The others feed hand-written texts to the reader, to fix which types it accepts, what
 * it leaves in its outputs on failure, and how it splits relay server texts. Output variables
 * often start with a value other than the expected one, so that a read which writes nothing is
 * noticed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libvoip/voip2/protocol/signaling_data_reader.h"
#include "libvoip/voip2/protocol/signaling_data_writer.h"

namespace voip2 {
namespace {

// The last argument is the generation, which the tests expect back as 3; only the network name
// varies.
cricket::Candidate MakeCandidate(const std::string &network_name) {
  return cricket::Candidate("audio_rtp", "udp", talk_base::SocketAddress("192.0.2.1", 5000), 0.5f,
                            "u", "p", "local", network_name, 2, 3);
}

// The expected texts have their members in alphabetical order, whatever the order of the Write
// calls, and end in one newline.
TEST(SignalingDataTest, WritesTheCompactTextByteForByte) {
  struct Case {
    const char *name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*write)(SignalingDataWriter *);
    const char *text;
  } cases[] = {
      {"timeout", [](SignalingDataWriter *w) { w->WriteTimeoutSec(30); }, "{\"timeoutSec\":30}\n"},
      {"codecs",
       [](SignalingDataWriter *w) {
         CodecSettings codecs;
         codecs.audio = {"opus", "pcma"};
         codecs.video = {"vp8"};
         codecs.width = 640;
         codecs.height = 480;
         codecs.fps = 15;
         codecs.cmpl = -4;
         w->WriteCodecs(codecs);
       },
       "{\"audio\":{\"codecs\":[\"opus\",\"pcma\"]},\"video\":{\"cap\":{\"cmpl\":-4,\"fps\":15,"
       "\"height\":480,\"width\":640},\"codecs\":[\"vp8\"]}}\n"},
      {"empty codecs", [](SignalingDataWriter *w) { w->WriteCodecs(CodecSettings()); },
       "{\"audio\":null,\"video\":{\"cap\":{\"cmpl\":0,\"fps\":0,\"height\":0,\"width\":0}}}\n"},
      {"candidate", [](SignalingDataWriter *w) { w->WriteCandidate({MakeCandidate("")}); },
       "{\"candidate\":[{\"generation\":3,\"ip\":\"192.0.2.1\",\"name\":\"audio_rtp\","
       "\"password\":\"p\",\"port\":\"5000\",\"priority\":0.5,\"proto\":\"udp\",\"type\":"
       "\"local\",\"username\":\"u\"}]}\n"},
      {"no candidates", [](SignalingDataWriter *w) { w->WriteCandidate({}); }, "{}\n"},
      {"peer list",
       [](SignalingDataWriter *w) {
         ConfPeerMap peers;
         // The braces hold support_conf, audio, video, confirmed and invited_by, in that order.
         // "b" goes in first, yet the list is expected to start with "a".
         peers["b"] = ConfPeer{true, false, true, true, "a"};
         // This peer is not confirmed, so its three media flags must be left out of the text
         // although they are true here.
         peers["a"] = ConfPeer{true, true, true, false, ""};
         w->WritePeerList(peers);
       },
       "{\"peerList\":[{\"confirmed\":false,\"email\":\"a\",\"invited_by\":\"\"},{\"audio\":false,"
       "\"confirmed\":true,\"email\":\"b\",\"invited_by\":\"a\",\"support_conf\":true,\"video\":"
       "true}]}\n"},
      {"flags",
       [](SignalingDataWriter *w) {
         // The two flags are written as numbers, not JSON booleans: true becomes 2 for
         // "fast_connect" and 1 for "mbm".
         w->WriteFastConnect(true);
         w->WriteMbm(true);
         w->WriteJbFlags(5);
         w->WriteAlreadyInvited(false);
         w->WriteZrtpHash("h");
       },
       "{\"already_invited\":false,\"fast_connect\":2,\"jb_flags\":5,\"mbm\":1,\"zrtp-hash\":"
       "\"h\"}\n"},
      {"user agent keeps its state",
       [](SignalingDataWriter *w) {
         // The state goes in first, so the next call has to add to the existing "useragent"
         // object; replacing it would lose the 4.
         w->WriteUserAgentState(4);
         w->WriteUserAgent("1.2", "ua", 7);
       },
       "{\"useragent\":{\"caps\":7,\"state\":4,\"ua_ver\":\"ua\",\"voip_ver\":\"1.2\"}}\n"},
      {"group members",
       [](SignalingDataWriter *w) {
         w->WriteAcceptedPeer("e", true, false, true, 9);
         w->WriteAddMe(false, true, 8);
         w->WriteInvitedPeer("f", 7, true);
         w->WriteRemovePeer("g");
       },
       "{\"acceptedPeer\":{\"audio\":true,\"email\":\"e\",\"support_conf\":true,\"timeoutSec\":9,"
       "\"video\":false},\"addMe\":{\"audio\":false,\"timeoutSec\":8,\"video\":true},"
       "\"invitedPeer\":{\"email\":\"f\",\"timeoutSec\":7,\"video\":true},\"removePeer\":"
       "{\"email\":\"g\"}}\n"},
  };
  for (const Case &c : cases) {
    // A new writer for each row, because members add up in one writer.
    SignalingDataWriter writer;
    c.write(&writer);
    EXPECT_EQ(writer.ToString(), c.text) << c.name;
  }
}

TEST(SignalingDataTest, WriterStartsFromAnExistingText) {
  // "timeoutSec" must be replaced and "zrtp-hash", which is not written again, must survive.
  SignalingDataWriter writer("{\"timeoutSec\":5,\"zrtp-hash\":\"x\"}");
  writer.WriteTimeoutSec(6);
  EXPECT_EQ(writer.ToString(), "{\"timeoutSec\":6,\"zrtp-hash\":\"x\"}\n");
  // An array cannot hold named members, so the writer is expected to drop it and start from an
  // empty object.
  SignalingDataWriter from_array("[1,2]");
  from_array.WriteMbm(false);
  EXPECT_EQ(from_array.ToString(), "{\"mbm\":0}\n");
}

TEST(SignalingDataTest, EverythingWrittenReadsBack) {
  SignalingDataWriter writer;
  CodecSettings codecs;
  codecs.audio = {"opus"};
  codecs.video = {"h264", "vp8"};
  codecs.width = 1280;
  codecs.height = 720;
  codecs.fps = 30;
  // -16 is the lowest value that ReadCodecs accepts, so this also checks that end of the range.
  codecs.cmpl = -16;
  writer.WriteCodecs(codecs);
  writer.WriteCandidate({MakeCandidate("eth0")});
  // The second call must add to the list, not replace it: two candidates are expected back, in the
  // order written.
  writer.WriteCandidate({MakeCandidate("")});
  ConfPeerMap peers{{"m", ConfPeer{true, true, false, true, "n"}}};
  writer.WritePeerList(peers);
  writer.WriteTimeoutSec(45);
  writer.WriteFastConnect(false);
  writer.WriteUserAgent("v", "u", 3);
  writer.WriteUserAgentState(2);
  SignalingDataReader reader(writer.ToString());

  CodecSettings read_codecs;
  ASSERT_TRUE(reader.ReadCodecs(&read_codecs));
  EXPECT_EQ(read_codecs.audio, codecs.audio);
  EXPECT_EQ(read_codecs.video, codecs.video);
  EXPECT_EQ(read_codecs.width, 1280u);
  EXPECT_EQ(read_codecs.cmpl, -16);
  std::vector<cricket::Candidate> candidates;
  ASSERT_TRUE(reader.ReadCandidate(&candidates));
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].network_name(), "eth0");
  EXPECT_EQ(candidates[1].network_name(), "");
  // The reader sets no network kind, so it stays 0 after the round trip.
  EXPECT_EQ(candidates[0].network_kind(), 0);
  EXPECT_EQ(candidates[0].address().ToString(), "192.0.2.1:5000");
  EXPECT_EQ(candidates[0].generation(), 3u);
  EXPECT_EQ(candidates[0].preference(), 0.5f);
  EXPECT_EQ(candidates[0].username(), "u");
  EXPECT_EQ(candidates[0].type(), "local");
  ConfPeerMap read_peers;
  EXPECT_TRUE(reader.ReadPeerList(&read_peers));
  ASSERT_EQ(read_peers.count("m"), 1u);
  EXPECT_TRUE(read_peers["m"].confirmed);
  EXPECT_FALSE(read_peers["m"].video);
  EXPECT_EQ(read_peers["m"].invited_by, "n");
  // Starts as true, so the check below fails if the read returns true without writing the flag.
  bool fast_connect = true;
  EXPECT_TRUE(reader.ReadFastConnect(&fast_connect));
  EXPECT_FALSE(fast_connect);
  std::string voip_ver, ua_ver;
  uint32_t caps = 0, state = 0;
  EXPECT_TRUE(reader.ReadUserAgent(&voip_ver, &ua_ver, &caps));
  EXPECT_EQ(voip_ver + ua_ver, "vu");
  EXPECT_EQ(caps, 3u);
  EXPECT_TRUE(reader.ReadUserAgentState(&state));
  EXPECT_EQ(state, 2u);
  uint32_t timeout = 0;
  bool fast = true;
  ConfPeerMap again;
  // The static function parses the text anew and has to agree with the single reads above.
  EXPECT_TRUE(
      SignalingDataReader::GetTimeoutAndFastConnect(writer.ToString(), &again, &timeout, &fast));
  EXPECT_EQ(timeout, 45u);
  EXPECT_FALSE(fast);
}

TEST(SignalingDataTest, TypeRules) {
  uint32_t timeout = 0;
  EXPECT_FALSE(SignalingDataReader::GetTimeoutSec("{\"timeoutSec\":-1}", &timeout));
  EXPECT_FALSE(SignalingDataReader::GetTimeoutSec("{\"timeoutSec\":\"30\"}", &timeout));
  EXPECT_FALSE(SignalingDataReader::GetTimeoutSec("{\"timeoutSec\":1.5}", &timeout));
  // 30.0 has a whole value and passes as an unsigned integer, unlike 1.5 above.
  EXPECT_TRUE(SignalingDataReader::GetTimeoutSec("{\"timeoutSec\":30.0}", &timeout));
  EXPECT_EQ(timeout, 30u);
  // 4294967296 is 2^32, one more than a uint32_t can hold.
  EXPECT_FALSE(SignalingDataReader::GetTimeoutSec("{\"timeoutSec\":4294967296}", &timeout));
  ConfPeerMap peers;
  bool fast = true;
  EXPECT_FALSE(SignalingDataReader::GetTimeoutAndFastConnect("{\"timeoutSec\":\"x\"}", &peers,
                                                             &timeout, &fast));
  // The 30 from the earlier read gives way to the default, because "x" is not a number.
  EXPECT_EQ(timeout, 60u);
  EXPECT_FALSE(fast);

  struct CmplCase {
    // Pasted into the JSON as it stands, so the row with inner quotes makes a string, which must
    // read as 0.
    const char *cmpl;
    int32_t expected;
  } cmpl_cases[] = {{"-4", -4}, {"3", 0}, {"-17", 0}, {"-1", -1}, {"\"-2\"", 0}};
  for (const CmplCase &c : cmpl_cases) {
    CodecSettings codecs;
    // The empty "codecs" array is enough for ReadCodecs to return true. The width is a string, so
    // it must read as 0.
    SignalingDataReader reader(std::string("{\"video\":{\"codecs\":[],\"cap\":{\"cmpl\":") +
                               c.cmpl + ",\"width\":\"1\"}}}");
    EXPECT_TRUE(reader.ReadCodecs(&codecs)) << c.cmpl;
    EXPECT_EQ(codecs.cmpl, c.expected) << c.cmpl;
    EXPECT_EQ(codecs.width, 0u) << c.cmpl;
  }
  SignalingDataWriter empty_video;
  CodecSettings no_video;
  no_video.audio = {"pcma"};
  empty_video.WriteCodecs(no_video);
  CodecSettings read_back;
  // The writer leaves "codecs" out of the video part when there are no names, which makes the read
  // false; the voice names have been added by then.
  EXPECT_FALSE(SignalingDataReader(empty_video.ToString()).ReadCodecs(&read_back));
  EXPECT_EQ(read_back.audio, std::vector<std::string>{"pcma"});
}

TEST(SignalingDataTest, PeerListRules) {
  struct Case {
    const char *text;
    bool ok;
    // The number of peers in the map afterwards, also when the read fails: in the row with "b",
    // "a" is stored before "b" fails for lack of its media flags.
    size_t entries;
  } cases[] = {
      {"{}", true, 0},
      {"{\"peerList\":null}", true, 0},
      {"{\"peerList\":{}}", true, 0},
      {"{\"peerList\":\"x\"}", false, 0},
      {"{\"peerList\":[{\"email\":\"a\",\"confirmed\":false,\"invited_by\":\"\"}]}", true, 1},
      {"{\"peerList\":[{\"email\":\"a\",\"confirmed\":false,\"invited_by\":\"\"},"
       "{\"email\":\"b\",\"confirmed\":true,\"invited_by\":\"\"}]}",
       false, 1},
      {"{\"peerList\":[{\"email\":\"a\",\"confirmed\":1,\"invited_by\":\"\"}]}", false, 0},
      {"{\"peerList\":[7]}", false, 0},
  };
  for (const Case &c : cases) {
    ConfPeerMap peers;
    EXPECT_EQ(SignalingDataReader(c.text).ReadPeerList(&peers), c.ok) << c.text;
    EXPECT_EQ(peers.size(), c.entries) << c.text;
    if (c.entries == 1) {
      // "a" is unconfirmed in each of these rows, so its flags were not read and must be false.
      EXPECT_FALSE(peers["a"].audio) << c.text;
      EXPECT_FALSE(peers["a"].support_conf) << c.text;
    }
  }
}

TEST(SignalingDataTest, CandidatesOfOtherShapesDoNotStopTheReader) {
  // The 5 in the middle is no object and is skipped, so three elements give two candidates.
  SignalingDataReader reader("{\"candidate\":[{\"ip\":\"host.example\",\"port\":\"x\"},5,"
                             "{\"generation\":\"7\",\"proto\":3,\"priority\":\"high\","
                             "\"ip\":\"192.0.2.9\",\"port\":\"99999\"}]}");
  // Starts with an old candidate to show that a successful read replaces the list.
  std::vector<cricket::Candidate> candidates{MakeCandidate("old")};
  ASSERT_TRUE(reader.ReadCandidate(&candidates));
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].address().hostname(), "host.example");
  EXPECT_EQ(candidates[0].address().port(), 0);
  // The generation is the string "7", not a number, so the default 0 stays.
  EXPECT_EQ(candidates[1].generation(), 0u);
  EXPECT_EQ(candidates[1].protocol(), "");
  EXPECT_EQ(candidates[1].preference(), 0.0f);
  // "99999" passes the five-digit limit but is above 65535, so the port becomes 0.
  EXPECT_EQ(candidates[1].address().port(), 0);
  // An empty array fails the read before the list is cleared, so this candidate must remain.
  std::vector<cricket::Candidate> untouched{MakeCandidate("keep")};
  EXPECT_FALSE(SignalingDataReader("{\"candidate\":[]}").ReadCandidate(&untouched));
  EXPECT_EQ(untouched.size(), 1u);
}

TEST(SignalingDataTest, NonObjectTextFailsEveryRead) {
  for (const char *text : {"[{\"timeoutSec\":1}]", "5", "", "{\"timeoutSec\":", "{{{{"}) {
    SignalingDataReader reader(text);
    uint32_t value = 0;
    bool flag = false;
    // Starts non-empty because ReadZrtpHash has to clear it on failure.
    std::string hash = "old";
    CodecSettings codecs;
    ConfPeerMap peers;
    std::vector<cricket::Candidate> candidates;
    EXPECT_FALSE(reader.ReadTimeoutSec(&value)) << text;
    EXPECT_FALSE(reader.ReadMbm(&flag)) << text;
    EXPECT_FALSE(reader.ReadFastConnect(&flag)) << text;
    EXPECT_FALSE(reader.ReadZrtpHash(&hash)) << text;
    EXPECT_EQ(hash, "") << text;
    EXPECT_FALSE(reader.ReadCodecs(&codecs)) << text;
    EXPECT_FALSE(reader.ReadCandidate(&candidates)) << text;
    EXPECT_FALSE(reader.ReadUserAgentState(&value)) << text;
  }
}

TEST(SignalingDataTest, RelayServerTexts) {
  std::vector<RelayServerEntry> entries = SignalingDataReader::ReadRelayServers(
      "udp:198.51.100.1:3478; TCP:198.51.100.1:443\t|SSL:198.51.100.2:443||FOO:198.51.100.3:1|"
      "UDP:a.bc.d:80;UDP:a.b.c:80",
      "user", "pass");
  // The empty group and the one with the unknown prefix "FOO:" give no entry, which leaves three.
  ASSERT_EQ(entries.size(), 3u);
  ASSERT_EQ(entries[0].addresses.size(), 2u);
  // The lower-case prefix is accepted, and the space and the tab around the second item are
  // trimmed.
  EXPECT_EQ(entries[0].addresses[0].first.ToString(), "198.51.100.1:3478");
  EXPECT_EQ(entries[0].addresses[0].second, RelayServerEntry::kUdp);
  EXPECT_EQ(entries[0].addresses[1].second, RelayServerEntry::kTcp);
  EXPECT_EQ(entries[0].username, "user");
  EXPECT_EQ(entries[0].password, "pass");
  ASSERT_EQ(entries[1].addresses.size(), 1u);
  EXPECT_EQ(entries[1].addresses[0].second, RelayServerEntry::kSsl);
  // "UDP:a.b.c:80" is 12 characters long and falls under the length limit; its neighbour with 13
  // is kept.
  ASSERT_EQ(entries[2].addresses.size(), 1u);
  EXPECT_EQ(entries[2].addresses[0].first.hostname(), "a.bc.d");
}

} // namespace
} // namespace voip2
