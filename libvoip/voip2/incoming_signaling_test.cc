/*
 * Runs messages through a full round trip: ProtocolWriter writes them as a given author, Delivered
 * reworks the recorded lines into incoming bytes, and the fixture reads them through
 * IncomingSignaling into a mock handler. The mock is strict, so a handler call without a matching
 * expectation fails the test. That is how the tests for dropped and unreadable input check that
 * nothing gets through, while counts_ shows why a message was dropped.
 */
#include "libvoip/voip2/incoming_signaling.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "libvoip/voip2/peer_id.h"
#include "libvoip/voip2/protocol/message_kinds.h"
#include "libvoip/voip2/protocol/protocol_writer.h"
#include "libvoip/voip2/protocol/recording_sink.h"

namespace voip2 {
namespace {

using ::testing::_;
using ::testing::Eq;
using ::testing::Field;

class MockIncomingCallHandler : public IncomingCallHandler {
public:
  MOCK_METHOD(void, HandleAllocationReply, (const im::SessionAllocPrms &), (override));
  MOCK_METHOD(void, HandleIceConfig, (const im::SessionGuid &, const im::SessionAllocPrms &),
              (override));
  MOCK_METHOD(void, HandleInvite, (const ProtocolReaderResult &), (override));
  MOCK_METHOD(void, HandleAccept,
              (const std::string &, const im::SessionGuid &, const std::string &, bool),
              (override));
  MOCK_METHOD(void, HandleRinging, (const std::string &, const im::SessionGuid &), (override));
  MOCK_METHOD(void, HandleDecline,
              (const std::string &, uint32_t, const im::SessionGuid &, const std::string &,
               int32_t),
              (override));
  MOCK_METHOD(void, HandleMissedCall,
              (const std::string &, uint32_t, const im::SessionGuid &, int32_t), (override));
  MOCK_METHOD(void, HandleSignalingData,
              (const std::string &, const im::SessionGuid &, const std::string &), (override));
};

// The two ids differ so that a result naming the addressee as its peer would not match the
// expectations, which ask for kPeer.
const char kMe[] = "1001";
const char kPeer[] = "1002";

im::SessionGuid SomeSession() {
  im::SessionGuid id;
  id.FromString("0123456789abcdef0123456789abcdef");
  return id;
}

// What the native service delivers of the messages `author` wrote to us: each line with its
// "user_id" naming the author.
std::vector<uint8_t> Delivered(const std::string &author,
                               const std::function<void(ProtocolWriter &)> &write) {
  RecordingSink sink;
  auto writer = ProtocolWriter::Create(kAccountNative, &sink, author);
  write(*writer);
  std::string out;
  for (const RecordingSink::Message &message : sink.messages) {
    std::istringstream lines(message.bytes);
    std::string line;
    // One recorded message may hold several lines. Each is parsed and written back as a JSON value
    // of its own.
    while (std::getline(lines, line)) {
      Json::Value value;
      std::istringstream in(line);
      Json::CharReaderBuilder builder;
      std::string errors;
      // A line that does not parse as JSON is left out of the delivered bytes.
      if (!Json::parseFromStream(builder, in, &value, &errors))
        continue;
      // Assignment adds the member or replaces one already there, so the line names the author in
      // both cases.
      value["user_id"] = author;
      Json::StreamWriterBuilder json;
      json["indentation"] = "";
      out += Json::writeString(json, value) + "\n";
    }
  }
  return std::vector<uint8_t>(out.begin(), out.end());
}

class IncomingSignalingTest : public ::testing::Test {
protected:
  void Read(const std::vector<uint8_t> &bytes, const std::string &sender) {
    // The account type is fixed to native, so the Sefa duplicate filter is not reached from these
    // tests.
    incoming_.ReadVoipMsg(kAccountNative, kIncomingNative, bytes, sender);
  }

  ::testing::StrictMock<MockIncomingCallHandler> handler_;
  // Declared before incoming_, which holds references to the handler and these counters: members
  // are destroyed in reverse order, so both outlive it.
  CallInputCounts counts_;
  IncomingSignaling incoming_{handler_, counts_};
};

TEST_F(IncomingSignalingTest, EachKindReachesItsHandlerWithThePeerItCameFrom) {
  const im::SessionGuid id = SomeSession();
  // Only the peer of the invite is compared; the other fields of the result are free.
  EXPECT_CALL(handler_, HandleInvite(Field(&ProtocolReaderResult::peer, Eq(kPeer))));
  Read(Delivered(
           kPeer,
           [&](ProtocolWriter &w) { w.WriteInvite(kMe, id, "{}", im::SessionAllocPrms(), true); }),
       kPeer);
  EXPECT_CALL(handler_, HandleAccept(kPeer, id, _, false));
  Read(Delivered(kPeer, [&](ProtocolWriter &w) { w.WriteAccept(kMe, id, "", false); }), kPeer);
  EXPECT_CALL(handler_, HandleDecline(kPeer, _, id, _, _));
  Read(Delivered(kPeer, [&](ProtocolWriter &w) { w.WriteDecline(kMe, id, "", true); }), kPeer);
  EXPECT_CALL(handler_, HandleSignalingData(kPeer, id, _));
  Read(Delivered(kPeer, [&](ProtocolWriter &w) { w.WriteTransportMsg(kMe, id, "{}\n"); }), kPeer);
  // Shows that the four messages above were routed without being counted as dropped.
  EXPECT_EQ(counts_.unexpected, 0u);
  EXPECT_EQ(counts_.wrong_sender, 0u);
}

// Dropped before any handler sees them, each counted where it belongs.
TEST_F(IncomingSignalingTest, MessagesTheFlowMustNotSeeAreCountedAndDropped) {
  const im::SessionGuid id = SomeSession();
  // Both cases write the same accept, which would otherwise reach HandleAccept. In the first,
  // author and sender agree, so reading succeeds and Dispatch drops the message at its mask check:
  // unexpected is 1. In the second the line names 1002 but the sender is 7777, so the reader
  // counts a wrong sender and Dispatch has nothing to count.
  struct Case {
    const char *name;
    std::string author;
    std::string sender;
    uint64_t wrong_sender;
    uint64_t unexpected;
  } cases[] = {
      {"a message for the masks session", kMaskPeerId, kMaskPeerId, 0, 1},
      {"a sender other than the peer the message speaks for", kPeer, "7777", 1, 0},
  };
  for (const Case &c : cases) {
    // ReadVoipMsg adds to the counters, so each case starts from fresh ones. Assigning keeps the
    // object that incoming_ refers to.
    counts_ = CallInputCounts();
    Read(Delivered(c.author, [&](ProtocolWriter &w) { w.WriteAccept(kMe, id, "", false); }),
         c.sender);
    EXPECT_EQ(counts_.wrong_sender, c.wrong_sender) << c.name;
    EXPECT_EQ(counts_.unexpected, c.unexpected) << c.name;
  }
}

TEST_F(IncomingSignalingTest, UnreadableInputReachesNoHandler) {
  // The empty vector takes the null pointer path in both entry points. No expectation is written
  // in this test; the strict mock alone makes a handler call fail it.
  const std::vector<std::vector<uint8_t>> inputs = {
      {}, {'{'}, {0xff, 0x00, 0x7f}, std::vector<uint8_t>(4096, 'x')};
  for (const std::vector<uint8_t> &bytes : inputs) {
    Read(bytes, kPeer);
    incoming_.ReadVoipBlob(bytes);
  }
}

} // namespace
} // namespace voip2
