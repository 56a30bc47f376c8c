// Two engines call each other, each reporting to a statistics sink of its own on its own
// "callstat" thread: each side's record names the other side, follows the call from its start to
// its end code and carries the histograms of the video it received.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/thread.h"
#include "libvoip/src/call_stat/backup_store.h"
#include "libvoip/src/call_stat/call_stat_impl.h"
#include "libvoip/src/call_stat/pb/backup_file.pb.h"
#include "libvoip/src/call_stat/pb/strict_parse.h"
#include "libvoip/voip2/call_peer_harness.h"
#include "libvoip/voip2/config.h"
#include "testing/temp_folder.h"

namespace voip2 {
namespace {

using voip::call_stat::CallStatImpl;
using voip_stat_proto::Event;

// One sink with its thread and backup folder; it outlives the engines that report to it.
class RealSink : public talk_base::MessageHandler {
public:
  RealSink() : thread_(talk_base::CreateNamedThread("callstat")) {
    thread_->Start();
    sink_ = new CallStatImpl(thread_.get(), voip::call_stat::CallStatSettings());
    sink_->EnablePublisher(true, "tag", folder_.path(), "");
  }
  ~RealSink() override {
    thread_->Send(this);
    thread_->Stop();
  }
  CallStatImpl *sink() { return sink_; }

  // Writes the backup file (disabling the sink) and reads back the record kept for `peer`.
  voip_stat_proto::CallRecord RecordOf(const std::string &peer) {
    sink_->EnablePublisher(false, "", "", "");
    voip_stat_proto::BackupFile file;
    EXPECT_TRUE(
        voip::call_stat::ParseStrict(folder_.ReadFile(voip::call_stat::kBackupFileName), &file));
    for (const voip_stat_proto::CallRecord &record : file.records())
      if (record.peer() == peer)
        return record;
    ADD_FAILURE() << "no record for " << peer;
    return {};
  }

private:
  void OnMessage(talk_base::Message *) override {
    sink_->Shutdown();
    delete sink_;
  }

  talk_base::TempFolder folder_;
  std::unique_ptr<talk_base::Thread> thread_;
  CallStatImpl *sink_;
};

struct TwoSinks {
  RealSink a, b;
};

bool HasEvent(const voip_stat_proto::CallRecord &record, Event::Type type) {
  for (const Event &event : record.events())
    if (event.type() == type)
      return true;
  return false;
}

// The sinks come first, so they go after the engines.
class CallStatFlowTest : public TwoSinks, public CallFixture, public ::testing::Test {
protected:
  CallStatFlowTest() : CallFixture(kAccountNative) { config::Config::Instance().ResetForTesting(); }
};

TEST_F(CallStatFlowTest, EachSideRecordsTheCallAndTheVideoItReceived) {
  CallPeer &alice = net_.Add("1001", a.sink());
  CallPeer &bob = net_.Add("1002", b.sink());
  Ring(alice, bob);
  bob.engine().CallAccept(alice.account());
  net_.Settle();
  Connect(alice, bob);
  ASSERT_FALSE(alice.video_channels_made().empty());
  webrtc::ViEFrameCallback *frames = alice.video_frame_callback(alice.video_channels_made()[0]);
  ASSERT_NE(frames, nullptr);
  webrtc::VideoFrame frame;
  frame.width = 32;
  frame.height = 16;
  for (int i = 0; i < 5; ++i) {
    frames->DeliverFrame(frame);
    clock_.AdvanceTimeMillis(40);
  }
  alice.engine().CallStopAll();
  net_.Settle();
  ASSERT_FALSE(alice.EndCodes(bob.account()).empty());
  ASSERT_FALSE(bob.EndCodes(alice.account()).empty());

  const voip_stat_proto::CallRecord caller = a.RecordOf(bob.account());
  const voip_stat_proto::CallRecord callee = b.RecordOf(alice.account());
  EXPECT_EQ(caller.account(), alice.account());
  EXPECT_EQ(callee.account(), bob.account());
  struct Expected {
    const char *what;
    const voip_stat_proto::CallRecord &record;
    Event::Type type;
  } expected[] = {
      {"caller started", caller, Event::TYPE_CALL_CREATED},
      {"caller sent the invite", caller, Event::TYPE_MESSAGE_7},
      {"caller got the answer", caller, Event::TYPE_ANSWER_10},
      {"caller ended", caller, Event::TYPE_CALL_ENDED},
      {"callee invited", callee, Event::TYPE_MESSAGE_8},
      {"callee answered", callee, Event::TYPE_ANSWER_9},
      {"callee ended", callee, Event::TYPE_CALL_ENDED},
  };
  for (const Expected &e : expected)
    EXPECT_TRUE(HasEvent(e.record, e.type)) << e.what;
  // Only the side that received video has its histograms.
  ASSERT_EQ(caller.histograms_size(), 2);
  EXPECT_EQ(caller.histograms(0).name(), "v.Rx.FrameDelta");
  EXPECT_EQ(caller.histograms(1).name(), "v.Rx.FrameSize");
  EXPECT_EQ(callee.histograms_size(), 0);
}

} // namespace
} // namespace voip2
