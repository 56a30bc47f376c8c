#include "libvoip/src/call_stat/report_router.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/ref_count.h"
#include "base/thread.h"
#include "testing/posted_barrier.h"

namespace voip {
namespace call_stat {
namespace {

// Reports made on the test thread reach the records on "callstat", as the engine's do.
class ReportRouterTest : public testing::Test, public talk_base::MessageHandler {
protected:
  static constexpr int kFirst = 1;
  static constexpr int kSecond = 2;

  ReportRouterTest() : thread_(talk_base::CreateNamedThread("callstat")) {
    thread_->Start();
    store_ = std::make_unique<RecordStore>(thread_.get());
    router_ = std::make_unique<ReportRouter>(thread_.get(), this, store_.get());
    talk_base::RunBehindPosts(thread_.get(), [this] {
      for (int id : {kFirst, kSecond})
        store_->Add(new talk_base::RefCountedObject<CallRecord>(thread_.get(), id, "me@x",
                                                                "peer" + std::to_string(id)));
    });
  }
  ~ReportRouterTest() override {
    talk_base::RunBehindPosts(thread_.get(), [this] {
      thread_->Clear(this);
      router_->Clear();
      store_->Clear();
    });
    thread_->Stop();
  }

  void OnMessage(talk_base::Message *message) override { router_->Deliver(message); }

  int EventCount(int call_id) {
    int count = 0;
    talk_base::RunBehindPosts(thread_.get(),
                              [&] { count = store_->Find(call_id)->message().events_size(); });
    return count;
  }

  std::unique_ptr<talk_base::Thread> thread_;
  std::unique_ptr<RecordStore> store_;
  std::unique_ptr<ReportRouter> router_;
};

TEST_F(ReportRouterTest, ReportsReachTheirRecordsOnlyWhileOpen) {
  webrtc::JitterAndLostStatistics packets;
  packets.lost_packets = 7;
  cricket::Candidate local;
  local.set_type("local");
  struct Case {
    const char *what;
    std::function<void(ReportRouter *)> report;
    int first_events;
    int second_events;
  } cases[] = {
      {"to the first call",
       [](ReportRouter *r) { r->Route(2, kFirst, [](CallRecord *c) { c->OnEvent2(); }); }, 1, 0},
      {"to an unknown call",
       [](ReportRouter *r) { r->Route(2, 99, [](CallRecord *c) { c->OnEvent2(); }); }, 0, 0},
      {"to call id 0",
       [](ReportRouter *r) { r->Route(2, 0, [](CallRecord *c) { c->OnEvent2(); }); }, 0, 0},
      {"to every active call",
       [](ReportRouter *r) { r->ForEachActive(26, [](CallRecord *c) { c->OnEvent21(); }); }, 1, 1},
      {"audio statistics",
       [&](ReportRouter *r) {
         r->Report(ReportRouter::AudioReport{kSecond, packets, {}, {}, {}});
       },
       0, 1},
      {"video statistics",
       [&](ReportRouter *r) {
         r->Report(ReportRouter::VideoReport{kFirst, packets, {}, {}, {}});
       },
       1, 0},
      {"a connection",
       [&](ReportRouter *r) {
         const ConnectionSide side = ConnectionSide::Of(kConnectionStateUdp, local);
         r->Report(ReportRouter::ConnectionReport{kSecond, side, side});
       },
       0, 1},
  };
  for (bool open : {false, true}) {
    if (open)
      router_->Open();
    for (const Case &c : cases) {
      const int first = EventCount(kFirst);
      const int second = EventCount(kSecond);
      c.report(router_.get());
      EXPECT_EQ(EventCount(kFirst) - first, open ? c.first_events : 0)
          << c.what << " open " << open;
      EXPECT_EQ(EventCount(kSecond) - second, open ? c.second_events : 0)
          << c.what << " open " << open;
    }
  }
  EXPECT_TRUE(router_->Close());
  EXPECT_FALSE(router_->Close()) << "closed twice";
}

TEST_F(ReportRouterTest, PostsAndWaitsRunWhetherOpenOrNot) {
  bool posted = false;
  router_->Post(1, [&] { posted = true; });
  EXPECT_EQ(router_->RunAndWait("test", [&] { return posted ? 5 : 0; }).value_or(-1), 5);
  EXPECT_TRUE(router_->RunAndWait("test", [] {}));
}

TEST_F(ReportRouterTest, ReportsMadeOnTheThreadRunAtOnce) {
  router_->Open();
  webrtc::JitterAndLostStatistics packets;
  packets.lost_packets = 3;
  int events = 0;
  talk_base::RunBehindPosts(thread_.get(), [&] {
    router_->Report(ReportRouter::AudioReport{kFirst, packets, {}, {}, {}});
    router_->Route(2, kFirst, [](CallRecord *c) { c->OnEvent2(); });
    events = store_->Find(kFirst)->message().events_size();
  });
  EXPECT_EQ(events, 2);
}

} // namespace
} // namespace call_stat
} // namespace voip
