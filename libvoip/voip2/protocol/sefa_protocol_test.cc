/*
 * Checks both directions of the web-API transport. The writer half runs each write method against
 * a RecordingSink and compares the exact query text, message kind and final flag. The reader half
 * builds JSON replies with Reply and Event, passes them through ProtocolReader::Read and checks
 * the decoded records. The two halves share the session text and the capability texts, and their
 * cases sit in tables whose name or event text is printed on failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libvoip/voip2/protocol/protocol_reader.h"
#include "libvoip/voip2/protocol/recording_sink.h"
#include "libvoip/voip2/protocol/sefa_protocol_writer.h"

namespace voip2 {
namespace {

using Result = ProtocolReaderResult;

// 32 hexadecimal digits, in the form that both FromString reads and ToString writes, so the same
// constant serves as input and as expected output.
const char kSessionText[] = "0102030405060708090a0b0c0d0e0f10";
// Spelled out again instead of taken from sefa_capability.h, so that a change to the constants
// there makes these tests fail.
const char kVideo[] = "094613514c7f11d18222444553540000";
const char kAudio[] = "094613504c7f11d18222444553540000";

im::SessionGuid Session() {
  im::SessionGuid session;
  session.FromString(kSessionText);
  return session;
}

TEST(SefaProtocolTest, WritesTheQueryTexts) {
  // The lists have different contents, so a writer that swapped the TCP and UDP relays would be
  // noticed.
  im::SessionAllocPrms alloc;
  alloc.stun = {"s1", "s2"};
  alloc.udp_relays = {"u"};
  alloc.tcp_relays = {"t"};
  // "guidSession" sorts before the other names used here, so a text with a session begins with
  // this piece.
  const std::string g = std::string("guidSession=") + kSessionText;
  struct Case {
    const char *name;
    // A plain function pointer: the lambdas capture nothing and get the writer and the allocation
    // as arguments.
    void (*write)(ProtocolWriter *, const im::SessionAllocPrms &);
    std::string text;
    VoipOutgoingMsg kind;
    bool final_message;
  } cases[] = {
      {"config",
       [](ProtocolWriter *w, const im::SessionAllocPrms &) {
         w->WriteIceConfigRequest("42", Session(), false);
       },
       g + "&t=42&type=voip", kOutgoingSefaConfig, false},
      {"pstn config without session",
       [](ProtocolWriter *w, const im::SessionAllocPrms &) {
         // A default-constructed session is the zero value, so "guidSession" is left out and "t"
         // comes first.
         w->WriteIceConfigRequest("42", im::SessionGuid(), true);
       },
       "t=42&type=pstn", kOutgoingSefaConfig, false},
      {"invite",
       [](ProtocolWriter *w, const im::SessionAllocPrms &a) {
         // "a b&c" must come out as "a+b%26c", since a bare "&" would end the pair early. The
         // server list is joined with ";" before it is encoded, hence "s1%3Bs2". "t" precedes
         // "tcp_relay_ip_list" because a prefix sorts first.
         w->WriteInvite("42", Session(), "a b&c", a, true);
       },
       g +
           "&signalling_json=a+b%26c&stun_ip_list=s1%3Bs2&subtype=INVITE&t=42&"
           "tcp_relay_ip_list=t&udp_relay_ip_list=u&uuidCapability=" +
           kVideo + "&version=1",
       kOutgoingSefaPerson, false},
      {"group invite",
       [](ProtocolWriter *w, const im::SessionAllocPrms &a) {
         // The allocation and the video flag are passed but must leave no trace in a group invite.
         // The empty signalling data still yields "signalling_json=".
         w->WriteInvite("5@chat.gorsa", Session(), "", a, true);
       },
       "signalling_json=&subtype=VCHAT_INVITE&t=5%40chat.gorsa&version=1", kOutgoingSefaGroupChat,
       false},
      {"audio accept",
       [](ProtocolWriter *w, const im::SessionAllocPrms &) {
         // No video, so the audio capability is expected.
         w->WriteAccept("42", Session(), "", false);
       },
       g + "&signalling_json=&subtype=ACCEPT&t=42&uuidCapability=" + kAudio + "&version=1",
       kOutgoingSefaPerson, false},
      {"group accept",
       [](ProtocolWriter *w, const im::SessionAllocPrms &) {
         w->WriteAccept("5@chat.gorsa", Session(), "", false);
       },
       g + "&signalling_json=&subtype=ACCEPT&t=5%40chat.gorsa&uuidCapability=" + kAudio +
           "&version=1",
       kOutgoingSefaPerson, false},
      {"busy decline",
       [](ProtocolWriter *w, const im::SessionAllocPrms &) {
         // Busy changes the subtype alone; the capability is the video one, as for other declines
         // to a person.
         w->WriteDecline("42", Session(), "", true);
       },
       g + "&signalling_json=&subtype=BUSY&t=42&uuidCapability=" + kVideo + "&version=1",
       kOutgoingSefaPerson, true},
      {"group decline",
       [](ProtocolWriter *w, const im::SessionAllocPrms &) {
         // The session is passed in, yet the expected text has none.
         w->WriteDecline("5@chat.gorsa", Session(), "", false);
       },
       "signalling_json=&subtype=VCHAT_DECLINE&t=5%40chat.gorsa&version=1", kOutgoingSefaGroupChat,
       true},
      {"transport",
       [](ProtocolWriter *w, const im::SessionAllocPrms &) {
         // Unlike a decline, signalling data doesn't finish the conversation, so the final flag
         // stays false.
         w->WriteTransportMsg("42", Session(), "x");
       },
       g + "&signalling_json=x&subtype=SIGNALLING_DATA&t=42&uuidCapability=" + kVideo +
           "&version=1",
       kOutgoingSefaPerson, false},
      {"group transport",
       [](ProtocolWriter *w, const im::SessionAllocPrms &) {
         w->WriteTransportMsg("5@chat.gorsa", Session(), "x");
       },
       "signalling_json=x&subtype=VCHAT_SIGNALLING_DATA&t=5%40chat.gorsa&version=1",
       kOutgoingSefaGroupChat, false},
  };
  for (const Case &c : cases) {
    // A fresh sink for each case keeps the count at one. It is declared before the writer, which
    // holds a pointer to it.
    RecordingSink sink;
    SefaProtocolWriter writer(&sink, "me");
    c.write(&writer, alloc);
    // An assertion, not an expectation, because the lines below index the first message.
    ASSERT_EQ(sink.messages.size(), 1u) << c.name;
    EXPECT_EQ(sink.messages[0].bytes, c.text) << c.name;
    EXPECT_EQ(sink.messages[0].kind, c.kind) << c.name;
    EXPECT_EQ(sink.messages[0].final_message, c.final_message) << c.name;
  }
}

// The events are pasted between the array brackets as they are, so several must be joined with
// commas by the caller. The default URL has "aimsid" in the middle of its query, which exercises
// the cut at the following "&".
std::string Reply(const std::string &events, int status = 200,
                  const std::string &url = "https://h/fetch?x=1&aimsid=abc&y=2") {
  return "{\"response\":{\"statusCode\":" + std::to_string(status) +
         ",\"data\":{\"fetchBaseURL\":\"" + url + "\",\"events\":[" + events + "]}}}";
}

// The extra fields go behind the last fixed one, so a non-empty text must begin with a comma. It
// lands inside "eventData", next to the subtype.
std::string Event(int seq, const std::string &subtype, const std::string &extra,
                  const char *type = "webrtcMsg") {
  return "{\"seqNum\":" + std::to_string(seq) + ",\"type\":\"" + type +
         "\",\"eventData\":{\"source\":{\"aimId\":\"77\"},\"subtype\":\"" + subtype +
         "\",\"timestamp\":1000,\"signalling_json\":\"sd\"" + extra + "}}";
}

// Goes in through ProtocolReader, so the choice of reader by account type and incoming kind is
// tested as well.
bool Read(const std::string &text, std::vector<Result> *results, std::string *session) {
  return ProtocolReader::Read(kAccountSefa, kIncomingSefaEvents,
                              reinterpret_cast<const uint8_t *>(text.data()), text.size(), "",
                              results, session);
}

TEST(SefaProtocolTest, EventsDecodeBySubtype) {
  const std::string g = std::string(",\"guidSession\":\"") + kSessionText + "\"";
  const std::string video = std::string(",\"uuidCapability\":\"") + kVideo + "\"";
  // The defaults let a rejected event be listed with just its text and false.
  struct Case {
    std::string event;
    bool decoded;
    int32_t kind = 0;
    Result::DeclineEx reason = Result::kNoReason;
    bool video = false;
  } cases[] = {
      {Event(1, "INVITE",
             g + video +
                 ",\"stun_ip_list\":\"a;;b\",\"tcp_relay_ip_list\":\"\","
                 "\"udp_relay_ip_list\":\"u\""),
       true, Result::kInvite, Result::kNoReason, true},
      {Event(1, "INVITE", g + video), false},
      {Event(1, "ACCEPT", g + ",\"uuidCapability\":\"" + kAudio + "\""), true, Result::kAccept,
       Result::kNoReason, false},
      {Event(1, "ACCEPT", g), false},
      {Event(1, "RINGING", g), true, Result::kRinging, Result::kNoReason, false},
      {Event(1, "DECLINE", g), true, Result::kDecline, Result::kDeclined, false},
      {Event(1, "BUSY", g + ",\"subtypeEx\":\"MISSED_CALL\""), true, Result::kMissedCall,
       Result::kBusy, false},
      {Event(1, "NO_HARDWARE", g), true, Result::kDecline, Result::kNoHardware, false},
      {Event(1, "INCOMPATIBLE_VERSION", g), true, Result::kDecline, Result::kIncompatibleVersion,
       false},
      {Event(1, "HANDLED_BY_ANOTHER_INSTANCE", g), true, Result::kDecline,
       Result::kHandledByAnotherInstance, false},
      {Event(1, "ERROR", g), true, Result::kDecline, Result::kError, false},
      {Event(1, "SIGNALLING_DATA", g), true, Result::kSignalingData, Result::kNoReason, false},
      {Event(1, "SIGNALLING_DATA", ",\"guidSession\":\"zz\""), false},
      {Event(1, "VCHAT_ACCEPT", ""), true, Result::kAccept, Result::kNoReason, false},
      {Event(1, "VCHAT_DECLINE", ""), true, Result::kDecline, Result::kNoReason, false},
      {Event(1, "VCHAT_SIGNALLING_DATA", ""), true, Result::kSignalingData, Result::kNoReason,
       false},
      {Event(1, "VCHAT_INVITE", ""), false},
      {Event(1, "RINGING", g, "otherMsg"), false},
  };
  for (const Case &c : cases) {
    std::vector<Result> results;
    std::string session;
    // True even for the rejected events: the return value depends on the envelope and the session
    // name, not on how many events decode.
    EXPECT_TRUE(Read(Reply(c.event), &results, &session)) << c.event;
    EXPECT_EQ(session, "abc");
    ASSERT_EQ(results.size(), c.decoded ? 1u : 0u) << c.event;
    // A rejected event has no record to look at.
    if (!c.decoded)
      continue;
    EXPECT_EQ(results[0].kind, c.kind) << c.event;
    EXPECT_EQ(results[0].decline_reason, c.reason) << c.event;
    EXPECT_EQ(results[0].video, c.video) << c.event;
    EXPECT_EQ(results[0].peer, "77") << c.event;
    EXPECT_EQ(results[0].timestamp, 1000u) << c.event;
    EXPECT_EQ(results[0].signaling_data, "sd") << c.event;
    // Group events carry no session text, so theirs is expected to be the one derived from sender
    // "77".
    if (c.event.find("VCHAT") != std::string::npos) {
      im::SessionGuid expected;
      expected.FromNumericId("77");
      EXPECT_EQ(results[0].session, expected) << c.event;
    } else {
      EXPECT_EQ(results[0].session, Session()) << c.event;
    }
    if (c.kind == Result::kInvite) {
      // The empty middle entry is kept, while the empty TCP list has no entries at all.
      EXPECT_EQ(results[0].alloc.stun, (std::vector<std::string>{"a", "", "b"}));
      EXPECT_TRUE(results[0].alloc.tcp_relays.empty());
      EXPECT_EQ(results[0].alloc.relay_id, Session());
    }
  }
}

TEST(SefaProtocolTest, EventsComeOutInSequenceOrder) {
  const std::string g = std::string(",\"guidSession\":\"") + kSessionText + "\"";
  std::vector<Result> results;
  std::string session;
  // Sent as 7, 5, 6, 5 and expected as 5, 5, 6, 7. The two events numbered 5 differ in subtype,
  // which shows whether the sort kept DECLINE ahead of BUSY.
  ASSERT_TRUE(Read(Reply(Event(7, "RINGING", g) + "," + Event(5, "DECLINE", g) + "," +
                         Event(6, "SIGNALLING_DATA", g) + "," + Event(5, "BUSY", g)),
                   &results, &session));
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].seq_num, 5);
  EXPECT_EQ(results[0].decline_reason, Result::kDeclined);
  EXPECT_EQ(results[1].decline_reason, Result::kBusy);
  EXPECT_EQ(results[2].seq_num, 6);
  EXPECT_EQ(results[3].seq_num, 7);
}

TEST(SefaProtocolTest, ReplyEnvelope) {
  const std::string ringing =
      Event(1, "RINGING", std::string(",\"guidSession\":\"") + kSessionText + "\"");
  // The success flag and the record count are separate columns because they can differ: a URL
  // without a usable "aimsid" gives false but still one record, whereas a broken envelope gives
  // false and none.
  struct Case {
    const char *name;
    std::string text;
    bool ok;
    size_t records;
    std::string session;
  } cases[] = {
      {"status 500", Reply(ringing, 500), false, 0, ""},
      {"aimsid without =", Reply(ringing, 200, "https://h/f?aimsidx=1"), false, 1, ""},
      {"aimsid at the end", Reply(ringing, 200, "https://h/f?aimsid=zz"), true, 1, "zz"},
      {"no query", Reply(ringing, 200, "https://h/f"), false, 1, ""},
      {"no events", "{\"response\":{\"statusCode\":200,\"data\":{\"fetchBaseURL\":\"u\"}}}", false,
       0, ""},
      {"events not an array",
       "{\"response\":{\"statusCode\":200,\"data\":{\"fetchBaseURL\":\"u\",\"events\":{}}}}", false,
       0, ""},
      {"not JSON", "{{", false, 0, ""},
  };
  for (const Case &c : cases) {
    std::vector<Result> results;
    std::string session;
    EXPECT_EQ(Read(c.text, &results, &session), c.ok) << c.name;
    EXPECT_EQ(results.size(), c.records) << c.name;
    // On failure the session text must still be empty, as it was before the call.
    EXPECT_EQ(session, c.session) << c.name;
  }
}

} // namespace
} // namespace voip2
