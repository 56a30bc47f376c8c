/*
 * Runs a CallStatImpl on its own "callstat" thread against a fake clock and a temporary folder. A
 * test enables the sink, reports to it from the test thread and then checks copies of the records,
 * the publisher's queue or the backup file. Reports without a result are only posted, so checks go
 * through calls that wait for the thread, such as RecordCopy, or settle it first. Time moves only
 * through Advance, which makes the write and publish delays exact to the millisecond. The last
 * test leaves the fixture aside and uses the process-wide getter.
 */
#include "libvoip/src/call_stat/call_stat_impl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "base/thread.h"
#include "libvoip/src/call_stat/backup_store.h"
#include "libvoip/src/call_stat/pb/backup_file.pb.h"
#include "libvoip/src/call_stat/pb/strict_parse.h"
#include "testing/fake_clock.h"
#include "testing/posted_barrier.h"
#include "testing/temp_folder.h"

namespace voip {
namespace call_stat {
namespace {

using voip_stat_proto::Event;

// Two different session ids of 16 bytes, the length the lookups pass.
const uint8_t kSessionA[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const uint8_t kSessionB[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};

// Runs a function on a thread and waits for it.
class OnThread : public talk_base::MessageHandler {
public:
  // Send returns only after OnMessage has run, so a temporary object is enough and the work may
  // capture the caller's locals by reference.
  OnThread(talk_base::Thread *thread, std::function<void()> work) : work_(std::move(work)) {
    thread->Send(this);
  }
  void OnMessage(talk_base::Message *) override { work_(); }

private:
  std::function<void()> work_;
};

// Owns the thread and one sink that starts disabled, so each test chooses when to call Enable.
// Tests that need a second sink make it on the same thread.
class CallStatImplTest : public testing::Test {
protected:
  CallStatImplTest() : thread_(talk_base::CreateNamedThread("callstat")) {
    thread_->Start();
    sink_ = MakeSink();
  }
  // Destroy does its work on the thread, so the thread may stop only after it.
  ~CallStatImplTest() override {
    Destroy(sink_);
    thread_->Stop();
  }

  CallStatImpl *MakeSink() { return new CallStatImpl(thread_.get(), CallStatSettings()); }
  // Shutdown and the delete happen in one message on "callstat", so no other message of that
  // thread can run between them. The pointer is dangling once this returns.
  void Destroy(CallStatImpl *sink) {
    OnThread(thread_.get(), [sink] {
      sink->Shutdown();
      delete sink;
    });
  }
  // Neither the settings nor the host argument names a server, so records are never uploaded and
  // remain available to the checks.
  void Enable(CallStatImpl *sink) { sink->EnablePublisher(true, "tag", folder_.path(), ""); }

  // Lets "callstat" run what came due: the second round trip comes after everything the first
  // found due.
  void Settle() {
    talk_base::RunBehindPosts(thread_.get());
    talk_base::RunBehindPosts(thread_.get());
  }
  // Posted reports are handled at the time they were made.
  void Advance(int ms) {
    // A report still queued when the clock moves would start its delay from the new time and come
    // due later than the test reckons. The second Settle runs whatever the step made due.
    Settle();
    clock_.AdvanceTimeMillis(ms);
    Settle();
  }

  // The name is appended without a separator, so the folder's path has to end in one.
  std::string BackupPath() const { return folder_.path() + kBackupFileName; }
  bool BackupExists() const {
    struct stat info {};
    return ::stat(BackupPath().c_str(), &info) == 0;
  }
  // A parse failure marks the test as failed but does not end it, because gtest's ASSERT macros
  // cannot be used in a function that returns a value.
  voip_stat_proto::BackupFile ReadBackup() const {
    voip_stat_proto::BackupFile file;
    EXPECT_TRUE(ParseStrict(folder_.ReadFile(kBackupFileName), &file));
    return file;
  }
  // Gives -1 for an unknown record, which keeps it apart from a record without events. The copy is
  // read on "callstat", behind the reports this test has already posted.
  int EventCount(int call_id) {
    auto copy = sink_->RecordCopy(call_id);
    return copy ? copy->events_size() : -1;
  }
  size_t PublisherPending() {
    size_t count = 0;
    talk_base::RunBehindPosts(thread_.get(), [&] { count = sink_->publisher()->pending_count(); });
    return count;
  }

  // Members are built in this order and destroyed in reverse, so the fake clock and the folder
  // exist before the thread and outlive it.
  talk_base::ScopedFakeClock clock_;
  talk_base::TempFolder folder_;
  std::unique_ptr<talk_base::Thread> thread_;
  // A plain pointer because the sink has to be deleted on "callstat", which Destroy does.
  CallStatImpl *sink_;
};

TEST_F(CallStatImplTest, EverythingIsDroppedBeforeEnable) {
  EXPECT_EQ(sink_->CreateOutgoingCall("bob"), CallStatInt::kNoCall);
  EXPECT_EQ(sink_->CreateIncomingCall("bob", true, kSessionA, "{}", false), CallStatInt::kNoCall);
  EXPECT_EQ(sink_->CreateConferenceCall("bob", kSessionA, "x", true, true, 5),
            CallStatInt::kNoCall);
  EXPECT_EQ(sink_->LookupCall("bob", kSessionA, 16), CallStatInt::kNoCall);
  sink_->OnCallAccepted(1);
  sink_->OnNetworkType(2);
  // Lets the two posted reports be handled, so the count below is taken after them and not before.
  Settle();
  EXPECT_EQ(sink_->record_count(), 0u);
}

TEST_F(CallStatImplTest, ResultOperationsAndRouting) {
  Enable(sink_);
  // An empty peer gets no call even when the sink is enabled.
  EXPECT_EQ(sink_->CreateOutgoingCall(""), CallStatInt::kNoCall);
  const int call = sink_->CreateOutgoingCall("bob");
  ASSERT_GT(call, 0);
  EXPECT_EQ(EventCount(call), 1);
  // Unknown ids change nothing and fail nothing.
  sink_->OnCallAccepted(call + 1000);
  sink_->OnCallEnded(call + 1000, 128);
  EXPECT_EQ(EventCount(call), 1);
  sink_->OnCallAccepted(call);
  sink_->OnSessionGuid(call, kSessionA);
  // The two events are the creation and the acceptance: the session id is stored without adding an
  // event, yet the lookup below finds the call by it.
  EXPECT_EQ(EventCount(call), 2);
  EXPECT_EQ(sink_->LookupCall("bob", kSessionA, 16), call);
  // A lookup needs the whole id and the right peer: a zero length, a null id or another peer gives
  // kNoCall although the record exists.
  EXPECT_EQ(sink_->LookupCall("bob", kSessionA, 0), CallStatInt::kNoCall);
  EXPECT_EQ(sink_->LookupCall("bob", nullptr, 16), CallStatInt::kNoCall);
  EXPECT_EQ(sink_->LookupCall("carol", kSessionA, 16), CallStatInt::kNoCall);
}

TEST_F(CallStatImplTest, StreamReportsKeepTheirPlaceAmongOtherReports) {
  Enable(sink_);
  const int call = sink_->CreateOutgoingCall("bob");
  webrtc::JitterAndLostStatistics packets;
  packets.lost_packets = 7;
  webrtc::BwEstimatorStatisticReport estimator;
  estimator.mean_estimate = 800;
  sink_->AddAudioStats(call, packets, {}, estimator, {});
  sink_->AddAudioStats(call + 1000, packets, {}, estimator, {}); // unknown: dropped
  sink_->OnCallAccepted(call);
  cricket::Candidate local, remote;
  local.set_type("local");
  remote.set_type("stun");
  sink_->ReportConnection(call, kConnectionStateUdp, local, kConnectionStateUdp, remote);
  sink_->AddVideoStats(call, packets, {}, estimator, {});
  sink_->AddAudioStats(call, {}, {}, {}, {}); // nothing to keep: no event
  sink_->OnCallDeclined(call);
  auto record = sink_->RecordCopy(call);
  ASSERT_TRUE(record);
  const std::vector<Event::Type> expected = {
      Event::TYPE_CALL_CREATED, Event::TYPE_AUDIO_STAT, Event::TYPE_2,
      Event::TYPE_CONNECTION,   Event::TYPE_VIDEO_STAT, Event::TYPE_3};
  // Eight reports follow the creation but only five add an event: the unknown id and the report of
  // all defaults add none, and the remaining ones keep the order in which they were made.
  ASSERT_EQ(record->events_size(), static_cast<int>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(record->events(static_cast<int>(i)).type(), expected[i]) << "event " << i;
  EXPECT_EQ(record->events(1).audio_stat().packets().counter_2(), 7);
  EXPECT_EQ(record->events(4).video_stat().packets().counter_2(), 7);
}

TEST_F(CallStatImplTest, VideoChannelReportKeepsWhatWasDecodedAndResent) {
  Enable(sink_);
  const int call = sink_->CreateOutgoingCall("bob");
  VideoChannelStats stats;
  stats.bitrates.sent_kbps = 900;
  stats.receive.decoder.frames_decoded = 655;
  // The three values come out as counter_1, counter_2 and counter_3 in the same order.
  stats.bitrates.retransmits = {40, 37, 48100};
  sink_->ReportVideoChannelStats(call, stats);
  sink_->OnCallDeclined(call);
  auto record = sink_->RecordCopy(call);
  ASSERT_TRUE(record);
  // Finds the last video event wherever it stands. The pointer leads into `record`, so it is valid
  // only while that copy lives.
  const Event *video = nullptr;
  for (const Event &event : record->events())
    video = event.type() == Event::TYPE_VIDEO_STAT ? &event : video;
  ASSERT_NE(video, nullptr);
  const Event::VideoRetransmitStat &resent = video->video_stat().retransmit();
  EXPECT_EQ(resent.counter_1(), 40u);
  EXPECT_EQ(resent.counter_2(), 37u);
  EXPECT_EQ(resent.counter_3(), 48100u);
  EXPECT_EQ(video->video_stat().stat_a().item_4(), 655u);
}

TEST_F(CallStatImplTest, IncomingInviteWithTheSameAndAnotherSession) {
  Enable(sink_);
  const int first = sink_->CreateIncomingCall("bob", true, kSessionA, "{}", false);
  ASSERT_GT(first, 0);
  // The same peer and session give the existing id again, and the repeat is noted as a second
  // event on that record.
  EXPECT_EQ(sink_->CreateIncomingCall("bob", true, kSessionA, "{}", false), first);
  EXPECT_EQ(EventCount(first), 2);
  const int second = sink_->CreateIncomingCall("bob", false, kSessionB, "{}", true);
  EXPECT_GT(second, first);
  // The first record learns of the other session.
  auto old = sink_->RecordCopy(first);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->events(2).id_bytes(), std::string(kSessionB, kSessionB + 16));
  auto made = sink_->RecordCopy(second);
  ASSERT_TRUE(made);
  // The new record takes its 16 session bytes as its record id.
  EXPECT_EQ(made->record_id(), std::string(kSessionB, kSessionB + 16));
  // The second invite has video off and call_settings on, so this flag follows the latter.
  EXPECT_TRUE(made->events(0).flag2());
}

TEST_F(CallStatImplTest, SinkDefaultsAndBroadcasts) {
  Enable(sink_);
  // Both are reported before any call exists. The sink keeps them and gives them to each new
  // record, right behind its creation event.
  sink_->OnNetworkType(3);
  sink_->OnMaskState(false);
  const int a = sink_->CreateOutgoingCall("a");
  const int b = sink_->CreateOutgoingCall("b");
  auto record = sink_->RecordCopy(a);
  ASSERT_TRUE(record);
  ASSERT_EQ(record->events_size(), 3);
  EXPECT_EQ(record->events(1).type(), Event::TYPE_NETWORK);
  EXPECT_EQ(record->events(1).network_type(), 3);
  EXPECT_EQ(record->events(2).type(), Event::TYPE_39);
  sink_->SetPair("b", "only b");
  sink_->SetPair("", "everyone");
  sink_->SetPair("nobody", "no one");
  sink_->OnMaskLoadStatus("/no/such/mask.json", 1); // ignored
  // Both records start with three events. An empty key reaches every active record and a named key
  // only that peer, so a gets one pair (3 + 1 = 4) and b gets two (3 + 2 = 5).
  EXPECT_EQ(EventCount(a), 4);
  EXPECT_EQ(EventCount(b), 5);
}

TEST_F(CallStatImplTest, ReportsForEveryActiveRecord) {
  Enable(sink_);
  const int a = sink_->CreateOutgoingCall("a");
  const int b = sink_->CreateOutgoingCall("b");
  struct Case {
    const char *what;
    std::function<void(CallStatImpl *)> report;
    Event::Type type;
  } cases[] = {
      {"camera stopped", [](CallStatImpl *s) { s->OnCameraStopped(); }, Event::TYPE_28},
      {"mark", [](CallStatImpl *s) { s->MarkActiveCalls(); }, Event::TYPE_21},
      {"device text", [](CallStatImpl *s) { s->OnDeviceText1("cam"); }, Event::TYPE_DEVICE_TEXT_48},
      {"encoder check", [](CallStatImpl *s) { s->OnVideoEncoderCheck({}); },
       Event::TYPE_VENCODER_CHECK},
      {"value text", [](CallStatImpl *s) { s->SetValueTextAll(5, "x"); }, Event::TYPE_VALUE_TEXT},
  };
  // The value text case has to stay last, because the check after the loop expects its event at
  // the end of the first stored record. The clock does not move, so a delayed write would not show
  // there.
  for (const Case &c : cases) {
    c.report(sink_);
    for (int call : {a, b}) {
      auto record = sink_->RecordCopy(call);
      ASSERT_TRUE(record) << c.what;
      EXPECT_EQ(record->events(record->events_size() - 1).type(), c.type) << c.what;
    }
  }
  // The value text is in the backup file at once.
  EXPECT_EQ(ReadBackup().records(0).events(ReadBackup().records(0).events_size() - 1).type(),
            Event::TYPE_VALUE_TEXT);
  const int before = EventCount(a);
  // Type 0 adds nothing, while type 3 adds one event to the named call and leaves the other alone.
  sink_->SetCallProxyType(a, 0);
  EXPECT_EQ(EventCount(a), before);
  sink_->SetCallProxyType(a, 3);
  EXPECT_EQ(EventCount(a), before + 1);
  EXPECT_EQ(EventCount(b), before);
}

TEST_F(CallStatImplTest, MaskNames) {
  folder_.WriteFile("named.json", R"({"name": "cat"})");
  folder_.WriteFile("nameless.json", R"({"title": "cat"})");
  folder_.WriteFile("broken.json", "{not json");
  // A name that is a number and not a text counts as no name.
  folder_.WriteFile("wrong.json", R"({"name": 5})");
  struct Case {
    std::string path;
    std::string name;
  } cases[] = {{"", ""},
               {folder_.path() + "named.json", "cat"},
               {folder_.path() + "nameless.json", "<unknown>"},
               {folder_.path() + "broken.json", "<unknown>"},
               {folder_.path() + "wrong.json", "<unknown>"},
               {folder_.path() + "missing.json", "<unknown>"}};
  for (const Case &c : cases)
    EXPECT_EQ(ReadMaskName(c.path), c.name) << c.path;
}

TEST_F(CallStatImplTest, TwoQuickChangesWriteOnce3000MsAfterTheLast) {
  Enable(sink_);
  const int call = sink_->CreateOutgoingCall("bob"); // important: written at once
  Settle();
  ASSERT_TRUE(BackupExists());
  ::unlink(BackupPath().c_str());
  // The decline at 0 ms would be written at 3000, but the request at 1000 moves the write to 4000.
  // The next step ends at 3999, past the first deadline, and must find no file; one more
  // millisecond brings it. The earlier file was removed so that its existence proves a new write.
  sink_->OnCallDeclined(call);
  Advance(1000);
  sink_->OnIceConfigRequested(call);
  Advance(CallStatImpl::kBackupDelayMs - 1);
  EXPECT_FALSE(BackupExists());
  Advance(1);
  ASSERT_TRUE(BackupExists());
  // One write holds the creation and both changes.
  EXPECT_EQ(ReadBackup().records(0).events_size(), 3);
  struct stat info {};
  ASSERT_EQ(::stat(BackupPath().c_str(), &info), 0);
  // Only the owner may read or write the file.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(CallStatImplTest, FinishedRecordReachesThePublisher1000MsLater) {
  Enable(sink_);
  const int call = sink_->CreateOutgoingCall("bob");
  sink_->OnCallEnded(call, 128);
  // At 999 ms the record is still held back, and at 1000 the publisher has it.
  Advance(CallStatImpl::kPublishDelayMs - 1);
  EXPECT_EQ(PublisherPending(), 0u);
  Advance(1);
  EXPECT_EQ(PublisherPending(), 1u);
  // Without a server nothing is sent and the record stays in the backup.
  EXPECT_EQ(sink_->record_count(), 1u);
  EXPECT_EQ(ReadBackup().records_size(), 1);
}

TEST_F(CallStatImplTest, BackupKeepsThe40HighestIdsAndRestoresThem) {
  Enable(sink_);
  std::vector<int> calls;
  for (int i = 0; i < 45; ++i) {
    calls.push_back(sink_->CreateOutgoingCall("peer" + std::to_string(i)));
    sink_->OnCallEnded(calls.back(), 128);
  }
  // Stopping the publisher brings the file up to date, so no delay has to pass before it is read.
  sink_->EnablePublisher(false, "", "", "");
  voip_stat_proto::BackupFile file = ReadBackup();
  ASSERT_EQ(file.records_size(), kMaxBackupRecords);
  EXPECT_EQ(file.version(), kBackupVersion);
  // Of peer0 to peer44 the five oldest are dropped, and the other 40 are stored with ascending
  // ids.
  EXPECT_EQ(file.records(0).peer(), "peer5");
  EXPECT_EQ(file.records(39).peer(), "peer44");
  const std::string written = folder_.ReadFile(kBackupFileName);

  CallStatImpl *restored = MakeSink();
  Enable(restored);
  EXPECT_EQ(restored->record_count(), 40u);
  restored->EnablePublisher(false, "", "", "");
  // Equal bytes show that loading and writing back neither loses, adds nor reorders anything.
  EXPECT_EQ(folder_.ReadFile(kBackupFileName), written);
  Destroy(restored);
}

TEST_F(CallStatImplTest, BadBackupFilesAreDeletedAtEnable) {
  // The record in it is well formed, so the version alone must get the file refused.
  voip_stat_proto::BackupFile other_version;
  other_version.set_version(voip_stat_proto::BackupFile::VERSION_0);
  other_version.add_records()->set_peer("x");
  voip_stat_proto::CallRecord one;
  one.set_peer("x");
  const std::string stored = one.SerializeAsString();
  // The record's length is put in a single byte, which protobuf allows only below 128; a record
  // with a one-letter peer stays far under that.
  const std::string version_99 =
      "\x08\x63\x12" + std::string(1, static_cast<char>(stored.size())) + stored;
  voip_stat_proto::BackupFile too_many;
  too_many.set_version(voip_stat_proto::BackupFile::VERSION_100);
  // The <= makes one record more than the limit, 41 for a limit of 40. The event loop below
  // exceeds its limit by one in the same way.
  for (int i = 0; i <= kMaxBackupRecords; ++i)
    too_many.add_records()->set_peer("x");
  voip_stat_proto::BackupFile long_record;
  long_record.set_version(voip_stat_proto::BackupFile::VERSION_100);
  voip_stat_proto::CallRecord *stored_long = long_record.add_records();
  for (int i = 0; i <= kMaxStoredEvents; ++i)
    stored_long->add_events();
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {{"more records than are ever written", too_many.SerializeAsString()},
               {"more events than a record holds", long_record.SerializeAsString()},
               {"empty", ""},
               {"random", "\xff\xfe\x01\x99 random bytes"},
               {"truncated", std::string("\x08\x64\x12\x40\xAA", 5)},
               {"version 0", other_version.SerializeAsString()},
               {"version 99", version_99}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The file has to be in place before Enable, which is when the sink loads it.
    ASSERT_TRUE(folder_.WriteFile(kBackupFileName, c.bytes));
    CallStatImpl *sink = MakeSink();
    Enable(sink);
    EXPECT_EQ(sink->record_count(), 0u);
    // Checked before Destroy, because Shutdown writes the backup file.
    EXPECT_FALSE(BackupExists());
    Destroy(sink);
  }
}

// Uses no fixture, since the getter makes its own "callstat" thread, and that thread runs on the
// real clock.
TEST(CallStatGetter, MadeOnFirstUseAndDestroyedOnce) {
  DestroyCallStat(); // nothing made yet
  CallStatInt *sink = GetCallStat();
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(GetCallStat(), sink);
  talk_base::TempFolder folder;
  sink->EnablePublisher(true, "tag", folder.path(), "");
  const int call = sink->CreateOutgoingCall("bob");
  EXPECT_GT(call, 0);
  // After this `sink` is dangling. The folder is still there, so the file written while stopping
  // can be read below.
  DestroyCallStat();
  // The backup file keeps the unfinished record.
  voip_stat_proto::BackupFile file;
  ASSERT_TRUE(ParseStrict(folder.ReadFile(kBackupFileName), &file));
  EXPECT_EQ(file.records_size(), 1);
  // Destroying again after the sink is gone does nothing.
  DestroyCallStat();
}

} // namespace
} // namespace call_stat
} // namespace voip
