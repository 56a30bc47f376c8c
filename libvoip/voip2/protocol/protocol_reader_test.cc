/*
 * Tests what the transports share: the choice of writer by account type, the check of the sender
 * against the peer, and the refusal of unknown account types and kinds. The sender cases read
 * bytes that the writers themselves produced through a RecordingSink; the other reads use
 * hand-made bytes.
 */
#include "libvoip/voip2/protocol/protocol_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libvoip/voip2/protocol/brel_protocol_writer.h"
#include "libvoip/voip2/protocol/native_protocol_writer.h"
#include "libvoip/voip2/protocol/protocol_log.h"
#include "libvoip/voip2/protocol/recording_sink.h"
#include "libvoip/voip2/protocol/sefa_protocol_writer.h"
#include "libvoip/voip2/protocol/trelo_protocol_writer.h"

namespace voip2 {
namespace {

using Result = ProtocolReaderResult;

bool Read(int32_t account, int32_t kind, const std::string &bytes, const std::string &from,
          std::vector<Result> *results) {
  return ProtocolReader::Read(account, kind, reinterpret_cast<const uint8_t *>(bytes.data()),
                              bytes.size(), from, results, nullptr);
}

// The cast checks the concrete class behind the pointer; types outside 0 to 3 give null rather
// than a default writer.
TEST(ProtocolWriterTest, CreateChoosesTheWriterOfTheAccountType) {
  RecordingSink sink;
  EXPECT_NE(dynamic_cast<SefaProtocolWriter *>(ProtocolWriter::Create(0, &sink, "me").get()),
            nullptr);
  EXPECT_NE(dynamic_cast<BrelProtocolWriter *>(ProtocolWriter::Create(1, &sink, "me").get()),
            nullptr);
  EXPECT_NE(dynamic_cast<NativeProtocolWriter *>(ProtocolWriter::Create(2, &sink, "me").get()),
            nullptr);
  EXPECT_NE(dynamic_cast<TreloProtocolWriter *>(ProtocolWriter::Create(3, &sink, "me").get()),
            nullptr);
  EXPECT_EQ(ProtocolWriter::Create(4, &sink, "me"), nullptr);
  EXPECT_EQ(ProtocolWriter::Create(-1, &sink, "me"), nullptr);
}

TEST(ProtocolReaderTest, RefusesCallMessagesOfAnotherSender) {
  im::SessionGuid session;
  session.FromString("0102");
  RecordingSink sink;
  BrelProtocolWriter brel(&sink, "me");
  brel.WriteAccept("alice", session, "", true);
  NativeProtocolWriter native(&sink, "me");
  native.WriteAccept("alice", session, "", true);
  // Two copies of one message, to show that an array whose elements are all refused still reads as
  // true, unlike a lone message.
  const std::string native_pair = "[" + sink.messages[1].bytes + "," + sink.messages[1].bytes + "]";
  struct Case {
    const char *name;
    int32_t account;
    int32_t kind;
    std::string bytes;
    std::string from;
    bool ok;
    size_t records;
    uint64_t refusals;
  } cases[] = {
      {"Brel from the peer", 1, kIncomingBrelCall, sink.messages[0].bytes, "alice", true, 1, 0},
      {"Brel from another contact", 1, kIncomingBrelCall, sink.messages[0].bytes, "mallory", false,
       0, 1},
      {"Brel without a named sender", 1, kIncomingBrelCall, sink.messages[0].bytes, "", true, 1, 0},
      {"Native from another contact", 2, kIncomingNative, sink.messages[1].bytes, "mallory", false,
       0, 1},
      {"Native array from another contact", 2, kIncomingNative, native_pair, "mallory", true, 0, 2},
  };
  for (const Case &c : cases) {
    std::vector<Result> results;
    // The count covers the whole process, so each case compares the difference and not the total.
    uint64_t refusals = ProtocolRefusalCount();
    EXPECT_EQ(Read(c.account, c.kind, c.bytes, c.from, &results), c.ok) << c.name;
    EXPECT_EQ(results.size(), c.records) << c.name;
    EXPECT_EQ(ProtocolRefusalCount() - refusals, c.refusals) << c.name;
  }
}

TEST(ProtocolReaderTest, ConfigurationRepliesNeedNoMatchingSender) {
  const std::string relay(16, 'r');
  // Length-prefixed text: one size byte, three zero bytes, then the characters, so a length of 16
  // becomes 10 00 00 00 in hexadecimal. The single size byte limits the text to 255 characters.
  auto part = [](const std::string &s) {
    return std::string{static_cast<char>(s.size()), 0, 0, 0} + s;
  };
  std::vector<Result> results;
  // The sender argument is not compared with a peer here; it ends up in alloc.target. The five
  // parts are a 16-byte relay and four empty strings, 36 bytes in all.
  EXPECT_TRUE(Read(1, kIncomingBrelConfig, part(relay) + part("") + part("") + part("") + part(""),
                   "+15550100", &results));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].alloc.target, "+15550100");
}

TEST(ProtocolReaderTest, UnknownAccountOrKindReadsNothing) {
  std::vector<Result> results;
  EXPECT_FALSE(Read(4, 0, "{}", "", &results));
  EXPECT_FALSE(Read(0, 2, "{}", "", &results));
  // 22 is a Trelo call only as an outgoing kind; incoming Trelo calls use 21.
  EXPECT_FALSE(Read(3, 22, "x", "", &results));
  // The kind is valid for Brel, but there are no bytes to decode.
  EXPECT_FALSE(Read(1, 11, "", "", &results));
  EXPECT_TRUE(results.empty());
}

} // namespace
} // namespace voip2
