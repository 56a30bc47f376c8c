// Carries the statistics sink's reports from any thread onto "callstat" and hands each to the
// record of its call id, or to every active record; a report for an unknown call is dropped, and
// so is every routed report while the router is closed. Its messages go to the sink, whose
// OnMessage hands them to Deliver on "callstat". Any thread may report; Deliver and Clear run on
// "callstat".
#ifndef LIBVOIP_SRC_CALL_STAT_REPORT_ROUTER_H_
#define LIBVOIP_SRC_CALL_STAT_REPORT_ROUTER_H_

#include <atomic>
#include <cstdint>
#include <utility>

#include "base/message_handler.h"
#include "base/thread_call.h"
#include "base/thread_checker.h"
#include "libvoip/src/call_stat/call_record.h"
#include "libvoip/src/call_stat/posted_inbox.h"
#include "libvoip/src/call_stat/record_store.h"
#include "libvoip/src/call_stat/stream_stats.h"

namespace voip {
namespace call_stat {

class ReportRouter {
public:
  // The messages that each stand for the oldest report of their inbox.
  enum InboxMessage : uint32_t {
    kConnectionMessage = 23,
    kAudioStatsMessage = 32,
    kVideoStatsMessage = 33,
  };

  // The stream and connection reports, the ones reporters make most, travel through inboxes,
  // which spare the reporter an allocation per report.
  struct AudioReport {
    int call_id;
    webrtc::JitterAndLostStatistics packets;
    webrtc::LevelStatistics levels;
    webrtc::BwEstimatorStatisticReport estimator;
    webrtc::AudioConcealmeantStatistics concealment;
    webrtc::JitterBufferStatistics jitter_buffer = {};
  };
  struct ConnectionReport {
    int call_id;
    ConnectionSide local;
    ConnectionSide remote;
  };
  struct VideoReport {
    int call_id;
    webrtc::JitterAndLostStatistics packets;
    webrtc::VideoDecoderStatistics decoder;
    webrtc::BwEstimatorStatisticReport estimator;
    webrtc::VideoRetransmitStatistics retransmit;
  };

  ReportRouter(talk_base::Thread *thread, talk_base::MessageHandler *sink, RecordStore *store);

  bool is_open() const { return open_; }
  void Open() { open_ = true; }
  // Whether it was open.
  bool Close() { return open_.exchange(false); }

  // Runs `work` on "callstat", open or not: at once there, else posted under `id` in one
  // allocation, which is all a reporter pays.
  template <class F> void Post(uint32_t id, F work) {
    talk_base::PostCall(thread_, sink_, id, std::move(work));
  }
  // Runs `work` on "callstat", open or not, and waits for it at most kSyncLimitMs; empty (and a
  // line naming `operation` on stderr) when it did not run in time.
  static constexpr int kSyncLimitMs = 5000;
  template <class F> auto RunAndWait(const char *operation, F work) {
    auto result = talk_base::PostAndWait(thread_, sink_, 0, kSyncLimitMs, std::move(work));
    if (!result)
      GaveUp(operation);
    return result;
  }

  // Runs `work` on "callstat" as Post does while open; dropped while closed.
  template <class F> void PostWhileOpen(uint32_t id, F work) {
    if (open_)
      Post(id, std::move(work));
  }
  // `work(record)` for the record of `call_id`.
  template <class F> void Route(uint32_t id, int call_id, F work) {
    if (call_id <= 0)
      return;
    PostWhileOpen(id, [this, call_id, work = std::move(work)] {
      if (CallRecord *record = store_->Find(call_id))
        work(record);
    });
  }
  // `work(record)` for every record active when it runs.
  template <class F> void ForEachActive(uint32_t id, F work) {
    PostWhileOpen(id, [this, work = std::move(work)] {
      for (const RecordRef &record : RecordList(store_->active()))
        work(record.get());
    });
  }
  // The same, waited for as RunAndWait does.
  template <class F> void WaitForEachActive(const char *operation, F work) {
    if (open_)
      RunAndWait(operation, [this, work = std::move(work)] {
        for (const RecordRef &record : RecordList(store_->active()))
          work(record.get());
      });
  }
  void Report(const AudioReport &report);
  void Report(const ConnectionReport &report);
  void Report(const VideoReport &report);

  // Runs a posted call or takes the inbox report the message stands for.
  void Deliver(talk_base::Message *message);
  // Drops the reports waiting in the inboxes; the sink clears its messages with it.
  void Clear();

private:
  static void GaveUp(const char *operation);
  template <class Item> void PostReport(PostedInbox<Item> *inbox, uint32_t id, const Item &report);
  template <class Item> void TakeReport(PostedInbox<Item> *inbox);
  void Record(const AudioReport &report);
  void Record(const ConnectionReport &report);
  void Record(const VideoReport &report);

  talk_base::Thread *const thread_;
  talk_base::MessageHandler *const sink_;
  RecordStore *const store_;
  talk_base::ThreadChecker owner_;
  std::atomic<bool> open_{false};
  PostedInbox<AudioReport> audio_inbox_;
  PostedInbox<VideoReport> video_inbox_;
  PostedInbox<ConnectionReport> connection_inbox_;
};

} // namespace call_stat
} // namespace voip

#endif // LIBVOIP_SRC_CALL_STAT_REPORT_ROUTER_H_
