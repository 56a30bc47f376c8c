#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libvoip/voip2/protocol/brel_protocol_writer.h"
#include "libvoip/voip2/protocol/protocol_reader.h"
#include "libvoip/voip2/protocol/recording_sink.h"

namespace voip2 {
namespace {

using Result = ProtocolReaderResult;

const std::string kSessionBytes =
    "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10";

im::SessionGuid Session() {
  im::SessionGuid session;
  session.FromBytes(kSessionBytes.data(), kSessionBytes.size());
  return session;
}

std::string U32(uint32_t value) {
  return std::string{static_cast<char>(value), static_cast<char>(value >> 8),
                     static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
}

std::string Part(const std::string &bytes) { return U32(bytes.size()) + bytes; }

bool Read(int32_t kind, const std::string &bytes, std::vector<Result> *results,
          const std::string &from = "") {
  return ProtocolReader::Read(kAccountBrel, kind, reinterpret_cast<const uint8_t *>(bytes.data()),
                              bytes.size(), from, results, nullptr);
}

TEST(BrelProtocolTest, TransportMessageMatchesTheHandBuiltBytes) {
  RecordingSink sink;
  BrelProtocolWriter writer(&sink, "me");
  writer.WriteTransportMsg("ab", Session(), "");
  ASSERT_EQ(sink.messages.size(), 1u);
  std::string expected = std::string("\x02\x00\x00\x00", 4) + "ab" +
                         std::string("\x01\x00\x00\x00", 4) + "SEQ_" +
                         std::string("\x08\x00\x00\x00", 4) + std::string("\x2C\x00\x00\x00", 4) +
                         std::string("\x04\x00\x00\x00", 4) + std::string("\x04\x00\x00\x00", 4) +
                         std::string("\x01\x00\x00\x00", 4) + std::string("\x10\x00\x00\x00", 4) +
                         kSessionBytes + std::string("\x04\x00\x00\x00", 4) +
                         std::string("\x03\x00\x00\x00", 4) + std::string(4, '\0');
  std::string written = sink.messages[0].bytes;
  ASSERT_EQ(written.size(), expected.size());
  uint32_t sequence = static_cast<uint8_t>(written[10]) | static_cast<uint8_t>(written[11]) << 8 |
                      static_cast<uint8_t>(written[12]) << 16 |
                      static_cast<uint32_t>(static_cast<uint8_t>(written[13])) << 24;
  EXPECT_LE(sequence, 32767u);
  written.replace(10, 4, "SEQ_");
  EXPECT_EQ(written, expected);
  EXPECT_EQ(sink.messages[0].kind, kOutgoingBrelCall);
  EXPECT_FALSE(sink.messages[0].final_message);
}

TEST(BrelProtocolTest, ConfigRequests) {
  RecordingSink sink;
  BrelProtocolWriter writer(&sink, "me");
  writer.WriteIceConfigRequest("ab", Session(), false);
  writer.WriteIceConfigRequest("ab", Session(), true);
  ASSERT_EQ(sink.messages.size(), 2u);
  EXPECT_EQ(sink.messages[0].bytes, "");
  EXPECT_EQ(sink.messages[0].kind, kOutgoingBrelConfig);
  EXPECT_EQ(sink.messages[1].bytes, U32(9) + U32(2) + "ab");
}

TEST(BrelProtocolTest, EveryMessageReadsBack) {
  im::SessionAllocPrms alloc;
  alloc.relay_id.FromString("ffeeddccbbaa99887766554433221100");
  alloc.stun = {"192.0.2.1:3478", "192.0.2.2:3478"};
  alloc.udp_relays = {"198.51.100.1:3478"};
  alloc.tcp_relays = {};
  struct Case {
    const char *name;
    void (*write)(ProtocolWriter *, const im::SessionAllocPrms &);
    VoipOutgoingMsg out_kind;
    int32_t kind = 0;
    bool video = false;
    Result::DeclineEx reason = Result::kNoReason;
    std::string signaling_data = "";
  } cases[] = {
      {"invite video",
       [](ProtocolWriter *w, const im::SessionAllocPrms &a) {
         w->WriteInvite("ab", Session(), "{\"x\":1}", a, true);
       },
       kOutgoingBrelInvite, Result::kInvite, true, Result::kNoReason, "{\"x\":1}"},
      {"invite audio",
       [](ProtocolWriter *w, const im::SessionAllocPrms &a) {
         w->WriteInvite("ab", Session(), "", a, false);
       },
       kOutgoingBrelInvite, Result::kInvite, false, Result::kNoReason, ""},
      {"accept",
       [](ProtocolWriter *w, const im::SessionAllocPrms &) {
         w->WriteAccept("ab", Session(), "sd", true);
       },
       kOutgoingBrelCall, Result::kAccept, true, Result::kNoReason, "sd"},
      {"decline",
       [](ProtocolWriter *w, const im::SessionAllocPrms &) {
         w->WriteDecline("ab", Session(), "sd", true);
       },
       kOutgoingBrelCall, Result::kDecline, false, Result::kDeclined, "sd"},
      {"transport",
       [](ProtocolWriter *w, const im::SessionAllocPrms &) {
         w->WriteTransportMsg("ab", Session(), "sd");
       },
       kOutgoingBrelCall, Result::kSignalingData, false, Result::kNoReason, "sd"},
  };
  for (const Case &c : cases) {
    RecordingSink sink;
    BrelProtocolWriter writer(&sink, "me");
    c.write(&writer, alloc);
    ASSERT_EQ(sink.messages.size(), 1u) << c.name;
    EXPECT_EQ(sink.messages[0].kind, c.out_kind) << c.name;
    EXPECT_FALSE(sink.messages[0].final_message) << c.name;
    std::vector<Result> results;
    ASSERT_TRUE(Read(c.out_kind, sink.messages[0].bytes, &results)) << c.name;
    ASSERT_EQ(results.size(), 1u) << c.name;
    EXPECT_EQ(results[0].kind, c.kind) << c.name;
    EXPECT_EQ(results[0].peer, "ab") << c.name;
    EXPECT_EQ(results[0].session, Session()) << c.name;
    EXPECT_EQ(results[0].video, c.video) << c.name;
    EXPECT_EQ(results[0].decline_reason, c.reason) << c.name;
    EXPECT_EQ(results[0].signaling_data, c.signaling_data) << c.name;
    if (c.kind == Result::kInvite) {
      EXPECT_EQ(results[0].alloc.relay_id, alloc.relay_id) << c.name;
      EXPECT_EQ(results[0].alloc.stun, alloc.stun) << c.name;
      EXPECT_EQ(results[0].alloc.udp_relays, alloc.udp_relays) << c.name;
      EXPECT_TRUE(results[0].alloc.tcp_relays.empty()) << c.name;
    }
  }
}

std::string CallPacket(uint32_t status, const std::vector<std::string> &parts,
                       const std::string &prefix = "") {
  std::string list = U32(parts.size());
  for (const std::string &part : parts)
    list += Part(part);
  return prefix + Part("ab") + U32(status) + U32(1234) + U32(8) + Part(list);
}

TEST(BrelProtocolTest, CallPacketRules) {
  struct Case {
    const char *name;
    std::string bytes;
    bool ok;
    int32_t kind = 0;
    Result::DeclineEx reason = Result::kNoReason;
  } cases[] = {
      {"busy", CallPacket(8, {U32(1), kSessionBytes}), true, Result::kDecline, Result::kBusy},
      {"elsewhere", CallPacket(9, {U32(1), kSessionBytes}), true, Result::kDecline,
       Result::kHandledByAnotherInstance},
      {"error", CallPacket(6, {U32(1), kSessionBytes}), true, Result::kDecline, Result::kError},
      {"status 10", CallPacket(10, {U32(1), kSessionBytes}), false},
      {"short session part in accept",
       CallPacket(1, {U32(1), kSessionBytes.substr(1), U32(1), U32(0), "sd"}), false},
      {"short session part in decline", CallPacket(0, {U32(1), kSessionBytes.substr(1)}), false},
      {"unknown call kind", CallPacket(1, {U32(1), kSessionBytes, U32(4), "sd"}), false},
      {"too few parts", CallPacket(1, {U32(1), kSessionBytes, U32(3)}), false},
      {"truncated", CallPacket(1, {U32(1), kSessionBytes, U32(3), "sd"}).substr(0, 30), false},
      {"huge count", Part("ab") + U32(1) + U32(0) + U32(8) + U32(8) + U32(0x7FFFFFFF) + U32(0),
       false},
      {"block length past the end", Part("ab") + U32(1) + U32(0) + U32(8) + U32(1000) + U32(0),
       false},
      {"wrong marker", Part("ab") + U32(1) + U32(0) + U32(7) + U32(4) + U32(0), false},
      {"peer length past the end", U32(0xFFFFFFFF) + "ab", false},
      {"empty", "", false},
  };
  for (const Case &c : cases) {
    std::vector<Result> results;
    EXPECT_EQ(Read(kIncomingBrelCall, c.bytes, &results), c.ok) << c.name;
    ASSERT_EQ(results.size(), c.ok ? 1u : 0u) << c.name;
    if (c.ok) {
      EXPECT_EQ(results[0].kind, c.kind) << c.name;
      EXPECT_EQ(results[0].decline_reason, c.reason) << c.name;
    }
  }
}

TEST(BrelProtocolTest, PrefixCarriesTheSendersTime) {
  std::string prefix =
      U32(0xDEADBEEF) + std::string(24, '\0') + U32(0xEFBECEFA) + U32(777) + std::string(8, '\0');
  ASSERT_EQ(prefix.size(), 44u);
  std::vector<Result> results;
  ASSERT_TRUE(Read(kIncomingBrelCall, CallPacket(0, {U32(1), kSessionBytes}, prefix), &results));
  EXPECT_EQ(results[0].timestamp, 777u);
  prefix.replace(28, 4, U32(0));
  results.clear();
  ASSERT_TRUE(Read(kIncomingBrelCall, CallPacket(0, {U32(1), kSessionBytes}, prefix), &results));
  EXPECT_GT(results[0].timestamp, 1600000000u);
}

TEST(BrelProtocolTest, ConfigReply) {
  const std::string relay(16, '\x42');
  struct Case {
    const char *name;
    std::string bytes;
    bool ok;
    std::vector<std::string> stun = {};
    std::vector<std::string> fourth = {};
  } cases[] = {
      {"five strings",
       Part(relay) + Part("x") + Part("a;;b") + Part("") + Part("c"),
       true,
       {"a", "", "b"},
       {}},
      {"six strings",
       Part(relay) + Part("") + Part("") + Part("") + Part("") + Part("d;e"),
       true,
       {},
       {"d", "e"}},
      {"relay id of 32 characters",
       Part(std::string(32, 'a')) + Part("") + Part("") + Part("") + Part(""), false},
      {"four strings", Part(relay) + Part("") + Part("") + Part(""), false},
  };
  for (const Case &c : cases) {
    std::vector<Result> results;
    EXPECT_EQ(Read(kIncomingBrelConfig, c.bytes, &results, "gateway"), c.ok) << c.name;
    if (!c.ok)
      continue;
    ASSERT_EQ(results.size(), 1u) << c.name;
    EXPECT_EQ(results[0].kind, Result::kConfigReply) << c.name;
    EXPECT_EQ(results[0].alloc.relay_id.Bytes(), relay) << c.name;
    EXPECT_EQ(results[0].alloc.stun, c.stun) << c.name;
    EXPECT_EQ(results[0].alloc.fourth_list, c.fourth) << c.name;
    EXPECT_EQ(results[0].alloc.target, "gateway") << c.name;
  }
}

TEST(BrelProtocolTest, UnknownIncomingKindIsRefused) {
  std::vector<Result> results;
  EXPECT_FALSE(Read(13, CallPacket(0, {U32(1), kSessionBytes}), &results));
  EXPECT_TRUE(results.empty());
}

} // namespace
} // namespace voip2
