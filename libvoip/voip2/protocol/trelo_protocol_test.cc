/*
 * Checks the Trelo writer against hand-built bytes and then runs its output back through the
 * reader. A RecordingSink captures what the writer posts, and Deliver reshapes those bytes into
 * the incoming layout, since the two directions differ at the front. Messages the writer does not
 * produce, such as damaged or unusual ones, are assembled by Incoming from the small byte helpers.
 * Reading goes through ProtocolReader, so its choice by account type and message kind is exercised
 * too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libvoip/voip2/protocol/protocol_log.h"
#include "libvoip/voip2/protocol/protocol_reader.h"
#include "libvoip/voip2/protocol/recording_sink.h"
#include "libvoip/voip2/protocol/trelo_protocol_writer.h"

namespace voip2 {
namespace {

using Result = ProtocolReaderResult;

// Sixteen bytes, none of them zero, so building the string from a plain literal keeps them all.
const std::string kSessionBytes =
    "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10";
// The explicit length is needed: the value ends in zero bytes, and a string built from the bare
// literal would stop at the first.
const std::string kVideo("\x09\x46\x13\x51\x4C\x7F\x11\xD1\x82\x22\x44\x45\x53\x54\x00\x00", 16);
const std::string kAudio("\x09\x46\x13\x50\x4C\x7F\x11\xD1\x82\x22\x44\x45\x53\x54\x00\x00", 16);

im::SessionGuid Session() {
  im::SessionGuid session;
  session.FromBytes(kSessionBytes.data(), kSessionBytes.size());
  return session;
}

std::string U32(uint32_t v) {
  // Built by shifts, independent of the byte buffer under test, so a wrong byte order there would
  // show up.
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string U16(uint16_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string Tlv(uint16_t tag, const std::string &value) {
  // U16 narrows the size, so a value here must stay within 65535 bytes.
  return U16(tag) + U16(value.size()) + value;
}

// What the server delivers: the sender, its user information, then the call message proper.
std::string Incoming(const std::string &sender, const std::string &capability, uint32_t kind,
                     const std::string &tlvs) {
  // Carries one information TLV, with a tag the reader has no use for, so each message built here
  // also proves that this block is skipped.
  return std::string(1, static_cast<char>(sender.size())) + sender + U16(0) + U16(1) +
         Tlv(5, "info") + U32(1) + capability + kSessionBytes + U32(kind) + tlvs;
}

// The writer's bytes (recipient id first) turned into what the recipient's server delivers.
std::string Deliver(const std::string &written) {
  // The cast keeps an id of 128 bytes or more from turning into a negative length where char is
  // signed.
  size_t length = static_cast<uint8_t>(written[0]);
  // Puts two bytes and an information count of 0 behind the id. The recipient id thus ends up in
  // the sender's place, which is why the round trip expects "abc" as the peer.
  return written.substr(0, 1 + length) + U16(0) + U16(0) + written.substr(1 + length);
}

bool Read(const std::string &bytes, std::vector<Result> *results) {
  return ProtocolReader::Read(kAccountTrelo, kIncomingTreloCall,
                              reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), "",
                              results, nullptr);
}

TEST(TreloProtocolTest, AcceptMatchesTheHandBuiltBytes) {
  RecordingSink sink;
  TreloProtocolWriter writer(&sink, "me");
  // Empty signalling data means no TLV at all, and the video capability is expected although video
  // is false. The size is 1 + 3 + 4 + 16 + 16 + 4 = 44.
  writer.WriteAccept("abc", Session(), "", false);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].bytes, "\x03"
                                    "abc" +
                                        U32(1) + kVideo + kSessionBytes + U32(2));
  EXPECT_EQ(sink.messages[0].bytes.size(), 44u);
  EXPECT_EQ(sink.messages[0].kind, kOutgoingTreloCall);
}

TEST(TreloProtocolTest, InviteCarriesServerListsThenSignalingData) {
  RecordingSink sink;
  TreloProtocolWriter writer(&sink, "me");
  im::SessionAllocPrms alloc;
  // Two servers are joined as "s1;s2"; the UDP relays stay empty, so tag 2 is missing from the
  // expected bytes.
  alloc.stun = {"s1", "s2"};
  alloc.tcp_relays = {"t"};
  writer.WriteInvite("abc", Session(), "sd", alloc, false);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].bytes, "\x03"
                                    "abc" +
                                        U32(1) + kAudio + kSessionBytes + U32(1) + Tlv(1, "s1;s2") +
                                        Tlv(3, "t") + Tlv(4, "sd"));
}

TEST(TreloProtocolTest, ConfigRequestsAreQueryTexts) {
  RecordingSink sink;
  TreloProtocolWriter writer(&sink, "me");
  // The PSTN query is expected to carry no session, while the other one starts with it.
  writer.WriteIceConfigRequest("42", im::SessionGuid(), true);
  writer.WriteIceConfigRequest("42", Session(), false);
  ASSERT_EQ(sink.messages.size(), 2u);
  EXPECT_EQ(sink.messages[0].bytes, "t=42&type=pstn");
  EXPECT_EQ(sink.messages[0].kind, kOutgoingTreloPstnConfig);
  EXPECT_EQ(sink.messages[1].bytes, "guidSession=" + Session().ToString() + "&t=42&type=voip");
  EXPECT_EQ(sink.messages[1].kind, kOutgoingTreloIceConfig);
}

TEST(TreloProtocolTest, TooLongFieldsAreNotSent) {
  RecordingSink sink;
  TreloProtocolWriter writer(&sink, "me");
  // The counter lives outside the test, so the check is on its growth, not on its value.
  uint64_t refusals = ProtocolRefusalCount();
  // One past each limit: 256 bytes for an id whose length takes one byte, 65536 for a value whose
  // length takes two. Both are refused, and the same fields at 255 and 65535 bytes go out below.
  writer.WriteAccept(std::string(256, 'p'), Session(), "", true);
  writer.WriteTransportMsg("abc", Session(), std::string(65536, 'x'));
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(ProtocolRefusalCount(), refusals + 2);
  writer.WriteAccept(std::string(255, 'p'), Session(), std::string(65535, 'x'), true);
  EXPECT_EQ(sink.messages.size(), 1u);
}

TEST(TreloProtocolTest, EveryMessageReadsBack) {
  im::SessionAllocPrms alloc;
  // The empty middle entry checks that "a;;b" comes back as three entries. TCP relays are left
  // empty, so their TLV is not written.
  alloc.stun = {"a", "", "b"};
  alloc.udp_relays = {"u"};
  struct Case {
    const char *name;
    // A plain function pointer, so the lambdas must not capture; the server lists are passed in as
    // an argument.
    void (*write)(ProtocolWriter *, const im::SessionAllocPrms &);
    int32_t kind = 0;
    // What the reader should report, not what was passed in: apart from an invite, the writer
    // sends the video capability, so even an audio accept reads as video.
    bool video = false;
    Result::DeclineEx reason = Result::kNoReason;
    // Expected to be true for the two declines alone.
    bool final_message;
  } cases[] = {
      {"invite audio",
       [](ProtocolWriter *w, const im::SessionAllocPrms &a) {
         w->WriteInvite("abc", Session(), "sd", a, false);
       },
       Result::kInvite, false, Result::kNoReason, false},
      {"invite video",
       [](ProtocolWriter *w, const im::SessionAllocPrms &a) {
         w->WriteInvite("abc", Session(), "sd", a, true);
       },
       Result::kInvite, true, Result::kNoReason, false},
      {"audio accept reads as video",
       [](ProtocolWriter *w, const im::SessionAllocPrms &) {
         w->WriteAccept("abc", Session(), "sd", false);
       },
       Result::kAccept, true, Result::kNoReason, false},
      {"decline",
       [](ProtocolWriter *w, const im::SessionAllocPrms &) {
         w->WriteDecline("abc", Session(), "sd", false);
       },
       Result::kDecline, true, Result::kDeclined, true},
      {"busy",
       [](ProtocolWriter *w, const im::SessionAllocPrms &) {
         w->WriteDecline("abc", Session(), "sd", true);
       },
       Result::kDecline, true, Result::kBusy, true},
      {"transport",
       [](ProtocolWriter *w, const im::SessionAllocPrms &) {
         w->WriteTransportMsg("abc", Session(), "sd");
       },
       Result::kSignalingData, true, Result::kNoReason, false},
  };
  for (const Case &c : cases) {
    RecordingSink sink;
    TreloProtocolWriter writer(&sink, "me");
    c.write(&writer, alloc);
    ASSERT_EQ(sink.messages.size(), 1u) << c.name;
    EXPECT_EQ(sink.messages[0].final_message, c.final_message) << c.name;
    std::vector<Result> results;
    ASSERT_TRUE(Read(Deliver(sink.messages[0].bytes), &results)) << c.name;
    ASSERT_EQ(results.size(), 1u) << c.name;
    EXPECT_EQ(results[0].kind, c.kind) << c.name;
    EXPECT_EQ(results[0].peer, "abc") << c.name;
    EXPECT_EQ(results[0].session, Session()) << c.name;
    EXPECT_EQ(results[0].video, c.video) << c.name;
    EXPECT_EQ(results[0].decline_reason, c.reason) << c.name;
    EXPECT_EQ(results[0].signaling_data, "sd") << c.name;
    // The other kinds carry no server lists, so there is nothing to compare for them.
    if (c.kind == Result::kInvite) {
      EXPECT_EQ(results[0].alloc.stun, alloc.stun) << c.name;
      EXPECT_EQ(results[0].alloc.udp_relays, alloc.udp_relays) << c.name;
      EXPECT_EQ(results[0].alloc.relay_id, Session()) << c.name;
    }
  }
}

// The cases mark where the reader is strict. The cut TLV announces two bytes and has one, so the
// invite fails, but one stray byte after a whole TLV is too short to start another and is ignored.
// The message cut to 40 bytes has 14 used up by the sender and its information, leaving 26 where
// the fixed block needs 40. The count of 500 fails at the second TLV, as just one is there.
TEST(TreloProtocolTest, ReaderRules) {
  struct Case {
    const char *name;
    std::string bytes;
    bool ok;
    int32_t kind = 0;
    std::string signaling_data = "";
  } cases[] = {
      {"transport with tag 1 first", Incoming("p", kVideo, 8, Tlv(1, "x")), false},
      {"accept with tag 1 first", Incoming("p", kVideo, 2, Tlv(1, "x")), true, Result::kAccept, ""},
      {"transport with empty data", Incoming("p", kVideo, 8, Tlv(4, "")), true,
       Result::kSignalingData, ""},
      {"handled elsewhere", Incoming("p", kVideo, 9, ""), true, Result::kDecline, ""},
      {"invite with a cut TLV", Incoming("p", kVideo, 1, Tlv(4, "sd").substr(0, 5)), false},
      {"invite with one stray byte", Incoming("p", kVideo, 1, Tlv(4, "sd") + "\x01"), true,
       Result::kInvite, "sd"},
      {"unknown kind", Incoming("p", kVideo, 5, ""), false},
      {"sender length 0", Incoming("", kVideo, 2, ""), false},
      {"too short", Incoming("p", kVideo, 2, "").substr(0, 40), false},
      {"info count past the end", "\x01p" + U16(0) + U16(500) + Tlv(5, "i"), false},
  };
  for (const Case &c : cases) {
    std::vector<Result> results;
    EXPECT_EQ(Read(c.bytes, &results), c.ok) << c.name;
    // A failed read must add no result. The assertion also guards the index below.
    ASSERT_EQ(results.size(), c.ok ? 1u : 0u) << c.name;
    if (c.ok) {
      EXPECT_EQ(results[0].kind, c.kind) << c.name;
      EXPECT_EQ(results[0].signaling_data, c.signaling_data) << c.name;
    }
  }
}

// The explicit 9 keeps the zero byte and "junk" inside the value, so the cut is made by the reader
// and not by the test's string. Tag 9 is unknown and must not stop the later TLV from being read,
// and an empty value must give an empty list, not one empty entry.
TEST(TreloProtocolTest, InviteListsStopAtZeroByte) {
  std::vector<Result> results;
  ASSERT_TRUE(Read(
      Incoming("p", kAudio, 1, Tlv(1, std::string("a;;b\0junk", 9)) + Tlv(9, "skip") + Tlv(3, "")),
      &results));
  EXPECT_EQ(results[0].alloc.stun, (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(results[0].alloc.tcp_relays.empty());
  EXPECT_FALSE(results[0].video);
}

} // namespace
} // namespace voip2
