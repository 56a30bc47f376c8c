/*
 * Drives one call record through its public reports on a fake clock, then checks the helpers that
 * scan a text for an IPv4 address and copy stream statistics into event messages. The fixture
 * connects to both signals of its record and counts them, while the contents are read from the
 * record's message. Time moves when a test advances the clock, and timer messages run when it then
 * calls Pump, so both steps are needed, in that order. Where reading back matters, a message is
 * serialized and read again with ParseStrict, because values outside an enum's set disappear there
 * and not when they are written.
 */
#include "libvoip/src/call_stat/call_record.h"

#include <gtest/gtest.h>

#include "base/scoped_refptr.h"
#include "base/thread.h"
#include "base/time_utils.h"
#include "libvoip/src/call_stat/ipv4_scan.h"
#include "libvoip/src/call_stat/pb/strict_parse.h"
#include "libvoip/src/call_stat/stream_stats.h"
#include "testing/fake_clock.h"

namespace voip {
namespace call_stat {
namespace {

using voip_stat_proto::Event;

// Inheriting has_slots lets the fixture's methods be connected to the record's signals. The
// counters add up over a whole test, and a record that a test creates itself is not counted until
// it is connected too.
class CallRecordTest : public testing::Test, public sigslot::has_slots {
public:
  CallRecordTest() {
    record_ = new talk_base::RefCountedObject<CallRecord>(&thread_, 7, "me@x", "peer@x");
    record_->SignalEventAdded.connect(this, &CallRecordTest::OnEventAdded);
    record_->SignalFinished.connect(this, &CallRecordTest::OnFinished);
  }

  // added_ counts every signalled event and important_ the ones flagged important, so a dropped
  // report shows as an unchanged added_.
  void OnEventAdded(CallRecord *, bool important) {
    ++added_;
    important_ += important ? 1 : 0;
  }
  void OnFinished(CallRecord *) { ++finished_; }

protected:
  const voip_stat_proto::CallRecord &message() const { return record_->message(); }
  // Needs at least one event: on an empty record the index would be -1.
  const Event &last() const { return message().events(message().events_size() - 1); }
  // Runs what came due on this thread.
  void Pump() { thread_.ProcessMessages(0); }

  // Declared first, so the fake time is in place before the thread and the record read a clock,
  // and is removed after both are gone.
  talk_base::ScopedFakeClock clock_;
  talk_base::AutoThread thread_;
  // Declared after thread_, so this reference is released first: the record holds a plain pointer
  // to the thread.
  talk_base::scoped_refptr<CallRecord> record_;
  int added_ = 0;
  int important_ = 0;
  int finished_ = 0;
};

// The key is account, one space, peer. A new record's id is 18 bytes long, starts with 0xBA 0xAD,
// and is also written to the message with the same length.
TEST_F(CallRecordTest, NewRecordHasItsKeyAndAnIdentifierWithTheMarker) {
  EXPECT_EQ(record_->key(), "me@x peer@x");
  EXPECT_EQ(message().account(), "me@x");
  EXPECT_EQ(message().peer(), "peer@x");
  ASSERT_EQ(record_->record_id().size(), 18u);
  EXPECT_EQ(record_->record_id()[0], 0xBA);
  EXPECT_EQ(record_->record_id()[1], 0xAD);
  EXPECT_EQ(message().record_id().size(), 18u);
}

// All steps report to the same record, so their order matters: "audio on again" adds nothing
// because the step before it left audio on. The second OnIntValue adds nothing although its flag
// differs, since the value 5 alone is compared.
TEST_F(CallRecordTest, RepeatedStateReportsRecordOnlyChanges) {
  struct Step {
    const char *what;
    std::function<void(CallRecord *)> report;
    // The running total after the step, not the number of events the step adds.
    int events_after;
  } steps[] = {
      {"audio on", [](CallRecord *r) { r->OnLocalAudio(true); }, 1},
      {"audio on again", [](CallRecord *r) { r->OnLocalAudio(true); }, 1},
      {"audio off", [](CallRecord *r) { r->OnLocalAudio(false); }, 2},
      {"video on", [](CallRecord *r) { r->OnLocalVideo(true); }, 3},
      {"remote both", [](CallRecord *r) { r->OnRemoteMedia(true, true); }, 4},
      {"remote both again", [](CallRecord *r) { r->OnRemoteMedia(true, true); }, 4},
      {"tristate 0 gives 1", [](CallRecord *r) { r->OnTristate43(0); }, 5},
      {"tristate 0 again", [](CallRecord *r) { r->OnTristate43(0); }, 5},
      {"tristate 1 gives 0, as no event", [](CallRecord *r) { r->OnTristate44(1); }, 5},
      {"tristate 7 gives 2", [](CallRecord *r) { r->OnTristate44(7); }, 6},
      {"network", [](CallRecord *r) { r->OnNetwork(2, 3); }, 7},
      {"network again", [](CallRecord *r) { r->OnNetwork(2, 3); }, 7},
      {"int value", [](CallRecord *r) { r->OnIntValue(5, true); }, 8},
      {"int value again", [](CallRecord *r) { r->OnIntValue(5, false); }, 8},
      {"empty text", [](CallRecord *r) { r->OnText(""); }, 8},
      {"proxy kind 0", [](CallRecord *r) { r->OnProxyType(0); }, 8},
  };
  for (const Step &step : steps) {
    step.report(record_.get());
    EXPECT_EQ(message().events_size(), step.events_after) << step.what;
  }
  // Sixteen reports left eight events, and there was one signal for each; a suppressed report
  // signals nothing.
  EXPECT_EQ(added_, 8);
}

TEST_F(CallRecordTest, EncoderCheckKeepsAllElevenNumbersInOrderZerosIncluded) {
  webrtc::VideoEncoderStat check;
  // Gives -20, -10, 0, 10 and so on up to 80: negative numbers and a zero are included, and each
  // value differs, so two swapped fields would show. The zero falls on index 2, which is value_3.
  for (size_t i = 0; i < check.values.size(); ++i)
    check.values[i] = static_cast<int32_t>(i) * 10 - 20;
  record_->OnEncoderCheck(check);
  voip_stat_proto::CallRecord read;
  // Reading the bytes back proves that the numbers survive the wire, not just that the setters
  // were called.
  ASSERT_TRUE(ParseStrict(message().SerializeAsString(), &read));
  ASSERT_EQ(read.events_size(), 1);
  EXPECT_EQ(read.events(0).type(), voip_stat_proto::Event::TYPE_VENCODER_CHECK);
  const auto &data = read.events(0).vencoder_check();
  EXPECT_TRUE(data.has_value_3()); // the zero is written
  const std::vector<int32_t> stored = {data.value_1(), data.value_2(), data.value_3(),
                                       data.value_4(), data.value_5(), data.value_6(),
                                       data.value_7(), data.value_8(), data.value_9(),
                                       data.value_10(), data.value_11()};
  EXPECT_EQ(stored, std::vector<int32_t>(check.values.begin(), check.values.end()));
}

// Several codes can share a stored reason, as 128 and 142 both give 1. The two codes without a
// reason of their own are stored as 1000 plus the code: 0 becomes 1000, which the strict reader
// knows, and 200 becomes 1200, which it drops.
TEST_F(CallRecordTest, EndCodesMapAndUnknownReasonsAreDroppedOnReading) {
  struct Case {
    int code;
    int stored;
    bool kept_on_reading;
  } cases[] = {{128, 1, true}, {142, 1, true}, {133, 2, true}, {135, 3, true}, {140, 8, true},
               {129, 9, true}, {141, 10, true}, {131, 11, true}, {0, 1000, true},
               {200, 1200, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    // A fresh record for each case, because a record finishes once and its first event is the one
    // examined.
    talk_base::scoped_refptr<CallRecord> record(
        new talk_base::RefCountedObject<CallRecord>(&thread_, 1, "a", "b"));
    record->OnEnded(c.code);
    const std::string bytes = record->message().SerializeAsString();
    voip_stat_proto::CallRecord plain;
    ASSERT_TRUE(plain.ParseFromString(bytes));
    // The wire carries the number either way.
    const std::string event_bytes = plain.events(0).SerializeAsString();
    voip_stat_proto::CallRecord read;
    ASSERT_TRUE(ParseStrict(bytes, &read));
    EXPECT_EQ(read.events(0).has_end_reason(), c.kept_on_reading);
    if (c.kept_on_reading) {
      EXPECT_EQ(read.events(0).end_reason(), c.stored);
    }
    // Field 102 as a varint has the tag 102 * 8 + 0 = 816, which is encoded as the bytes 0xB0
    // 0x06. Finding 0xB0 shows that the reason was written even where the strict reader leaves it
    // out.
    EXPECT_NE(event_bytes.find(static_cast<char>(0xB0)), std::string::npos); // tag of field 102
  }
}

// OnCreated arms the completion timer. The second OnEnded must not signal again, and neither may
// the timer once its delay has passed.
TEST_F(CallRecordTest, EndFinishesOnceAndStopsTheTimer) {
  record_->OnCreated();
  record_->OnEnded(128);
  record_->OnEnded(128);
  EXPECT_EQ(finished_, 1);
  clock_.AdvanceTimeMillis(CallRecord::kCompletionDelayMs + 1);
  Pump();
  EXPECT_EQ(finished_, 1);
}

TEST_F(CallRecordTest, CompletionTimerEndsTheRecordWithReason100) {
  record_->OnCreated();
  // One millisecond short of the delay nothing may happen; the next single millisecond makes the
  // timer due, which pins the delay at exactly 600000 ms.
  clock_.AdvanceTimeMillis(CallRecord::kCompletionDelayMs - 1);
  Pump();
  EXPECT_EQ(finished_, 0);
  clock_.AdvanceTimeMillis(1);
  Pump();
  ASSERT_EQ(finished_, 1);
  EXPECT_EQ(last().type(), Event::TYPE_CALL_ENDED);
  EXPECT_EQ(last().end_reason(), Event::END_REASON_TIMEOUT);
  // The delta counts from the previous event, here the creation, so it equals the whole delay:
  // 599999 + 1.
  EXPECT_EQ(last().time_delta_ms(), CallRecord::kCompletionDelayMs);
}

// With both sides of kind 1 the timer runs, and kind 2 stops it halfway. After that 300000 +
// 600000 ms have passed since it was armed and the record is still open. Going back to kind 1
// starts a new full delay, which then finishes the record.
TEST_F(CallRecordTest, ConnectionOfKindOneArmsTheTimerAndAnotherKindDisarmsIt) {
  cricket::Candidate local, remote;
  record_->OnConnection(1, local, 1, remote);
  clock_.AdvanceTimeMillis(CallRecord::kCompletionDelayMs / 2);
  Pump();
  // Changes the local side alone, so the second event has a local network type while the remote
  // one stays at 0 and is left out.
  local.set_network_kind(3);
  record_->OnConnection(2, local, 2, remote);
  clock_.AdvanceTimeMillis(CallRecord::kCompletionDelayMs);
  Pump();
  EXPECT_EQ(finished_, 0);
  ASSERT_EQ(message().events_size(), 2);
  EXPECT_EQ(last().local_candidate_type(), Event::CANDIDATE_KIND_2);
  EXPECT_EQ(last().local_network_type(), Event::NETWORK_TYPE_3);
  EXPECT_FALSE(last().has_remote_network_type()); // remote network kind 0
  record_->OnConnection(1, local, 1, remote);
  clock_.AdvanceTimeMillis(CallRecord::kCompletionDelayMs);
  Pump();
  EXPECT_EQ(finished_, 1);
}

TEST_F(CallRecordTest, TurnRelayIsKind104AndOnlyTheChangedSideIsWritten) {
  cricket::Candidate turn, direct;
  // The type "turn" outranks the reported kind: 4 is recorded as the relay kind, 104.
  turn.set_type("turn");
  record_->OnConnection(4, turn, 2, direct);
  EXPECT_EQ(last().local_candidate_type(), Event::CANDIDATE_KIND_TURN);
  EXPECT_TRUE(last().has_remote_candidate_type());
  // The remote kind goes from 2 to 3 and the local side stays the same, so the event carries the
  // remote side alone. Repeating the same pair below adds no event.
  record_->OnConnection(4, turn, 3, direct);
  EXPECT_FALSE(last().has_local_candidate_type());
  EXPECT_EQ(last().remote_candidate_type(), Event::CANDIDATE_KIND_3);
  record_->OnConnection(4, turn, 3, direct);
  EXPECT_EQ(message().events_size(), 2);
}

TEST_F(CallRecordTest, MasksRecordsNeverArmTheTimer) {
  talk_base::scoped_refptr<CallRecord> masks(
      new talk_base::RefCountedObject<CallRecord>(&thread_, 2, "a", CallRecord::kMasksPeer));
  // The fixture listens to its own record, not to this one. Without this connection finished_
  // would stay 0 even if the timer fired, and the test would prove nothing.
  masks->SignalFinished.connect(this, &CallRecordTest::OnFinished);
  masks->OnCreated();
  clock_.AdvanceTimeMillis(CallRecord::kCompletionDelayMs * 2);
  Pump();
  EXPECT_EQ(finished_, 0);
}

TEST_F(CallRecordTest, The401stEventIsDroppedWithoutASignal) {
  // OnEvent5 has no repeat check, so 400 identical calls fill the record to its limit.
  for (int i = 0; i < CallRecord::kMaxEvents; ++i)
    record_->OnEvent5();
  const int signalled = added_;
  record_->OnEvent5();
  EXPECT_EQ(message().events_size(), CallRecord::kMaxEvents);
  EXPECT_EQ(added_, signalled);
}

// A delta of 0 is left out rather than written, so an event in the same tick as the one before has
// no time field. The first event has no delta either and sets the record's start time instead.
TEST_F(CallRecordTest, TicksGiveDeltasAndTheFirstEventTheStartTime) {
  record_->OnCreated();
  EXPECT_FALSE(last().has_time_delta_ms());
  EXPECT_TRUE(message().has_start_time());
  record_->OnEvent5();
  EXPECT_FALSE(last().has_time_delta_ms()); // same tick
  clock_.AdvanceTimeMillis(250);
  record_->OnEvent3();
  EXPECT_EQ(last().time_delta_ms(), 250);
  // One of the three events was signalled as important; the count does not tell which.
  EXPECT_EQ(important_, 1);
}

TEST_F(CallRecordTest, SignallingTextsFillTheTransportMessage) {
  // Longer than the limit for the version text: 70 characters are cut to 63 and "$" is added, 64
  // in all.
  const std::string long_ua(70, 'u');
  // The JSON is joined from raw strings: the first ends just after the quote that opens ua_ver,
  // and the second begins with the quote that closes it. The voip version is cut before "date" and
  // keeps the space in front of it. The numbers 1 and 2 are both read as true.
  const std::string invite = R"({"useragent": {"caps": 3, "voip_ver": "1.2.3 date: today", "ua_ver": ")" +
                             long_ua + R"("}, "mbm": 1, "fast_connect": 2})";
  record_->OnMessage8(true, invite, true);
  ASSERT_TRUE(last().has_transport_msg());
  EXPECT_EQ(last().transport_msg().voip_version(), "1.2.3 ");
  EXPECT_EQ(last().transport_msg().ua_version(), long_ua.substr(0, 63) + "$");
  EXPECT_TRUE(last().transport_msg().mbm());
  EXPECT_TRUE(last().transport_msg().fast_connect());
  EXPECT_TRUE(last().flag2());
  // Once the versions are recorded they are not read again.
  record_->OnMessage12(invite);
  EXPECT_FALSE(last().transport_msg().has_voip_version());

  struct Case {
    const char *text;
    bool recorded;
  } cases[] = {{"", false},
               {"not json", false},
               {"[1, 2]", false},
               {R"({"mbm": "yes"})", false},
               {R"({"useragent": {"caps": "x", "voip_ver": "9"}})", false},
               {R"({"already_invited": true})", true}};
  for (const Case &c : cases) {
    // Events pile up on the one record, so each text is judged by the growth. A text that yields
    // no usable field adds no event at all, not an empty one.
    const int before = message().events_size();
    record_->OnMessage11(c.text);
    EXPECT_EQ(message().events_size() - before, c.recorded ? 1 : 0) << c.text;
  }
}

TEST_F(CallRecordTest, HistogramLengthRulesAndSwappedSeries) {
  CallStatInt::HistogramInfo info;
  info.param_3 = 1.5f;
  // Set 10 ms after the current tick. The fake clock stands still until the histogram is reported,
  // so start_ms comes out as exactly 10. The stop tick keeps its default and gives no stop_ms.
  info.start_tick = static_cast<int>(talk_base::Time()) + 10;
  // The first event fixes the start tick from which the histogram times are counted.
  record_->OnCreated();
  // Both series must have the same length, from 1 to 200; anything else is dropped whole, not
  // shortened.
  struct Case {
    size_t bounds, values;
    bool kept;
  } cases[] = {{3, 3, true}, {0, 0, false}, {3, 2, false}, {200, 200, true}, {201, 201, false}};
  int kept = 0;
  for (const Case &c : cases) {
    // Bounds are filled with 1 and values with 2, so the checks below can tell which one landed in
    // series_a.
    record_->OnHistogram("h", std::vector<int>(c.bounds, 1), std::vector<int>(c.values, 2), info);
    kept += c.kept ? 1 : 0;
    EXPECT_EQ(message().histograms_size(), kept) << c.bounds << "/" << c.values;
  }
  const voip_stat_proto::Histogram &first = message().histograms(0);
  EXPECT_EQ(first.series_a(0), 2); // the values
  EXPECT_EQ(first.series_b(0), 1); // the bounds
  EXPECT_EQ(first.param_3(), 1.5f);
  EXPECT_FALSE(first.has_param_1());
  EXPECT_EQ(first.start_ms(), 10);
  EXPECT_FALSE(first.has_stop_ms());
  // Two histograms are kept by now, so i runs from 2 to 54: 53 more reports against 48 free
  // places, and the last five are dropped.
  for (int i = kept; i < CallRecord::kMaxHistograms + 5; ++i)
    record_->OnHistogram("h", {1}, {1}, info);
  EXPECT_EQ(message().histograms_size(), CallRecord::kMaxHistograms);
}

TEST_F(CallRecordTest, CustomTextIsCutAndOutOfSetValuesDropOnReading) {
  // 300 characters become the first 255 plus "$", 256 in all.
  record_->OnCustomText(std::string(300, 'c'));
  EXPECT_EQ(last().custom_text(), std::string(255, 'c') + "$");
  record_->OnVideoDeviceStatus(9, 0, 2);
  EXPECT_FALSE(last().has_video_device_type());
  voip_stat_proto::CallRecord read;
  ASSERT_TRUE(ParseStrict(message().SerializeAsString(), &read));
  const Event &status = read.events(read.events_size() - 1);
  EXPECT_FALSE(status.has_video_device_type()); // -1 is outside the set
  EXPECT_EQ(status.device_status(), 2);
  // Kind and location together choose the stored type: kind 1 at location 0 gives 3, while kind 9
  // above gives none.
  record_->OnVideoDeviceStatus(1, 0, 0);
  EXPECT_EQ(last().video_device_type(), 3);
}

// For the peer "+1555@pstn" the codes 1, 1, 2 leave two events, as the repeated 1 is dropped. An
// ordinary peer keeps both of its equal answers.
TEST_F(CallRecordTest, PstnAnswersRepeatingTheCodeAreDropped) {
  talk_base::scoped_refptr<CallRecord> pstn(
      new talk_base::RefCountedObject<CallRecord>(&thread_, 3, "a", "+1555@pstn"));
  pstn->OnAnswer10(1, false, "");
  pstn->OnAnswer10(1, false, "");
  pstn->OnAnswer10(2, false, "");
  EXPECT_EQ(pstn->message().events_size(), 2);
  record_->OnAnswer10(1, false, "");
  record_->OnAnswer10(1, false, "");
  EXPECT_EQ(message().events_size(), 2);
}

TEST_F(CallRecordTest, ResultsAndTooOldRecords) {
  // With code 2 a detail of 0 is replaced by 307; the detail 5 reported next is kept as given.
  record_->OnResult(2, 0);
  EXPECT_EQ(last().result(), Event::RESULT_1);
  EXPECT_EQ(last().result_detail(), 307);
  record_->OnResult(0, 5);
  EXPECT_EQ(last().result_detail(), 5);
  // 2019-03-25 10:20:30 UTC is 1553509230.
  voip_stat_proto::CallRecord stored;
  // The start time is packed one part to a byte: years since 1900 from bit 40 (119 is 2019), the
  // month counted from 0 (2 is March), then day, hour, minute and second.
  stored.set_start_time((uint64_t{119} << 40) | (uint64_t{2} << 32) | (uint64_t{25} << 24) |
                        (uint64_t{10} << 16) | (uint64_t{20} << 8) | 30);
  talk_base::scoped_refptr<CallRecord> old(
      new talk_base::RefCountedObject<CallRecord>(&thread_, 4, stored));
  // The limit itself still passes: at exactly 432000 seconds the record is not too old, and one
  // second later it is.
  EXPECT_FALSE(old->IsTooOld(1553509230 + CallRecord::kTooOldSeconds));
  EXPECT_TRUE(old->IsTooOld(1553509230 + CallRecord::kTooOldSeconds + 1));
  // A restored record takes its id from the stored message, and this one has none; no new id is
  // generated.
  EXPECT_TRUE(old->record_id().empty());
}

TEST(Ipv4Scan, FirstAddressWithoutZeroOctets) {
  struct Case {
    const char *text;
    std::optional<uint32_t> address;
  } cases[] = {
      {"udp:10.1.2.3:3478", 0x0A010203},
      {"turn 0.1.2.3 then 192.168.1.20:80", 0xC0A80114},
      {"host 1.2.3.4", std::nullopt},        // within the last nine positions
      {"x 256.1.1.1:5000", 0x38010101},       // "56.1.1.1" from the next position
      {"1.2.3.0:999999", std::nullopt},       // a 0 octet is passed over
      {"1111.2.3.4:9999", 0x6F020304},        // "111.2.3.4" from the second position
      {"no address here at all", std::nullopt},
      {"", std::nullopt},
      {"1.2.3.4444444444444444", std::nullopt}, // at most three digits per number
  };
  for (const Case &c : cases)
    EXPECT_EQ(ScanIpv4(c.text), c.address) << c.text;
}

TEST(StreamStats, EstimatorNumbersGoToTheirPositions) {
  webrtc::BwEstimatorStatisticReport report;
  // The place in this array is the number's position: entry i receives 101 + i, so no two inputs
  // are equal and a field copied to the wrong place shows up.
  int32_t *numbers[28] = {
      &report.confident_ms,          &report.unconfident_ms,        &report.mean_estimate,
      &report.minimum_estimate,      &report.maximum_estimate,      &report.mean_fifth_output,
      &report.mean_fourth_output,    &report.maximum_fifth_output,  &report.maximum_fourth_output,
      &report.minimum_rtt_ms,        &report.maximum_rtt_ms,        &report.average_rtt_ms,
      &report.send_rate.mean,        &report.send_rate.minimum,     &report.send_rate.maximum,
      &report.send_rate.p5,          &report.send_rate.p25,         &report.send_rate.p50,
      &report.send_rate.p75,         &report.send_rate.p95,         &report.receive_rate.mean,
      &report.receive_rate.minimum,  &report.receive_rate.maximum,  &report.receive_rate.p5,
      &report.receive_rate.p25,      &report.receive_rate.p50,      &report.receive_rate.p75,
      &report.receive_rate.p95};
  for (int i = 0; i < 28; ++i)
    *numbers[i] = 100 + i + 1;
  Event::BwEstimatorStat stat;
  FillBwEstimator(report, &stat);
  EXPECT_EQ(stat.estimate_1(), 101u);
  EXPECT_EQ(stat.estimate_2(), 102u);
  const Event::StatValueInt &g1 = stat.group_1(), &g2 = stat.group_2(), &g3 = stat.group_3(),
                            &g4 = stat.group_4(), &g5 = stat.group_5(), &g6 = stat.group_6();
  // Holds numbers 3 to 28, the first two being checked above. In each group item_1 is the minimum,
  // item_2 the maximum and item_3 the mean; items 6 to 10 are the percentiles from p5 to p95. The
  // send rate comes first in the input but goes to group_6, and the receive rate to group_5.
  const std::vector<std::pair<int, int>> expected = {
      {g1.item_3(), 103}, {g1.item_1(), 104}, {g1.item_2(), 105}, {g2.item_3(), 106},
      {g3.item_3(), 107}, {g2.item_2(), 108}, {g3.item_2(), 109}, {g4.item_1(), 110},
      {g4.item_2(), 111}, {g4.item_3(), 112}, {g6.item_3(), 113}, {g6.item_1(), 114},
      {g6.item_2(), 115}, {g6.item_6(), 116}, {g6.item_7(), 117}, {g6.item_8(), 118},
      {g6.item_9(), 119}, {g6.item_10(), 120}, {g5.item_3(), 121}, {g5.item_1(), 122},
      {g5.item_2(), 123}, {g5.item_6(), 124}, {g5.item_7(), 125}, {g5.item_8(), 126},
      {g5.item_9(), 127}, {g5.item_10(), 128}};
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(expected[i].first, expected[i].second) << "number " << i + 3;
  // Zero values are left out and a group is made with its first value.
  webrtc::BwEstimatorStatisticReport sparse;
  // A single nonzero number must create its own group_4 and nothing beside it: group_1 stays
  // absent and so does item_1 within group_4.
  sparse.average_rtt_ms = 9;
  Event::BwEstimatorStat one;
  FillBwEstimator(sparse, &one);
  EXPECT_FALSE(one.has_group_1());
  EXPECT_EQ(one.group_4().item_3(), 9);
  EXPECT_FALSE(one.group_4().has_item_1());
}

TEST(StreamStats, RetransmitCountersKeepTheirFieldsAndZeroIsLeftOut) {
  struct Case {
    const char *name;
    webrtc::VideoRetransmitStatistics retransmit;
    bool has_group;
  } cases[] = {
      {"requests, answers and bytes", {12, 10, 13000}, true},
      {"bytes only, from NACKs", {0, 0, 2600}, true},
      {"nothing asked", {0, 0, 0}, false},
  };
  // The middle row shows that one nonzero counter is enough for the group, while its zero counters
  // stay unset.
  for (const Case &c : cases) {
    const Event::VideoStat stat = MakeVideoStat({}, {}, {}, c.retransmit);
    EXPECT_EQ(stat.has_retransmit(), c.has_group) << c.name;
    // Reading a group that is not set gives a default message with zeros, so the comparisons below
    // also hold for the row without a group.
    const Event::VideoRetransmitStat &r = stat.retransmit();
    EXPECT_EQ(r.counter_1(), c.retransmit.requested) << c.name;
    EXPECT_EQ(r.counter_2(), c.retransmit.answered) << c.name;
    EXPECT_EQ(r.counter_3(), c.retransmit.bytes) << c.name;
    EXPECT_EQ(r.has_counter_1(), c.retransmit.requested != 0) << c.name;
  }
}

TEST(StreamStats, PicturesDroppedUnshownAreRecordedWhenThereAreAny) {
  for (const int32_t dropped : {0, 1, 40}) {
    webrtc::VideoDecoderStatistics decoder;
    // A decoded count that does not change keeps the rest of the record filled, so a missing
    // frames_dropped comes from its own zero and not from an empty statistic.
    decoder.frames_decoded = 600;
    decoder.frames_dropped = dropped;
    const Event::VideoStat stat = MakeVideoStat({}, decoder, {}, {});
    EXPECT_EQ(stat.has_frames_dropped(), dropped != 0) << dropped;
    EXPECT_EQ(stat.frames_dropped(), static_cast<uint32_t>(dropped)) << dropped;
    EXPECT_EQ(stat.stat_a().item_4(), 600u) << dropped;
  }
}

TEST(StreamStats, SeriesNeedFourNonZeroValuesAndEmptyStatsRecordNothing) {
  webrtc::JitterAndLostStatistics packets;
  packets.mean_spread_ms = 4;
  packets.largest_spread_ms = 9;
  packets.lost_packets = 3;
  // The first four values form the series and the fifth, 0.5, is stored apart as value_a.
  packets.all_samples = {1, 2, 3, 4, 0.5f};
  // The zero in second place drops the whole series, not just that value, and the zero in fifth
  // place leaves value_b unset.
  packets.above_mean = {1, 0, 3, 4, 0};
  Event::PacketStats stats;
  FillPacketStats(packets, &stats);
  EXPECT_EQ(stats.jitter().item_3(), 4);
  EXPECT_EQ(stats.jitter().item_2(), 9);
  EXPECT_EQ(stats.counter_2(), 3u);
  EXPECT_FALSE(stats.has_counter_1());
  EXPECT_EQ(stats.series_a_size(), 4);
  EXPECT_EQ(stats.value_a(), 0.5f);
  EXPECT_EQ(stats.series_b_size(), 0);
  EXPECT_FALSE(stats.has_value_b());
  // Zero bytes means that no empty group was created either, since even an empty nested message
  // takes a tag and a length.
  EXPECT_EQ(MakeVideoStat({}, {}, {}, {}).ByteSizeLong(), 0u);
  EXPECT_EQ(MakeAudioStat({}, {}, {}, {}).ByteSizeLong(), 0u);
}

TEST(StreamStats, JitterBufferFiguresJoinTheAudioRecordWhenThereAreAny) {
  Event::AudioStat stat;
  // All figures are zero here, so the group must stay absent. The same message is filled again
  // below, which shows that the second call creates it.
  FillJitterBufferStat({}, &stat);
  EXPECT_FALSE(stat.has_jitter_buffer());
  webrtc::JitterBufferStatistics figures;
  figures.target_ms = 125;
  figures.buffered_ms = 80;
  figures.normal_requests = 900;
  figures.accelerate_requests = 40;
  FillJitterBufferStat(figures, &stat);
  ASSERT_TRUE(stat.has_jitter_buffer());
  EXPECT_EQ(125, stat.jitter_buffer().target_ms());
  EXPECT_EQ(80, stat.jitter_buffer().buffered_ms());
  EXPECT_EQ(900u, stat.jitter_buffer().normal_requests());
  EXPECT_EQ(40u, stat.jitter_buffer().accelerate_requests());
  // The two request counters left at zero stay unset although the group now exists.
  EXPECT_FALSE(stat.jitter_buffer().has_slow_down_requests());
  EXPECT_FALSE(stat.jitter_buffer().has_accelerate_fast_requests());
}

} // namespace
} // namespace call_stat
} // namespace voip
