#include "libvoip/src/call_stat/report_router.h"

#include <cstdio>
#include <memory>

namespace voip {
namespace call_stat {

ReportRouter::ReportRouter(talk_base::Thread *thread, talk_base::MessageHandler *sink,
                           RecordStore *store)
    : thread_(thread), sink_(sink), store_(store), owner_("ReportRouter", thread) {}

void ReportRouter::GaveUp(const char *operation) {
  std::fprintf(stderr, "call statistics: %s gave up after %d ms waiting for \"callstat\"\n",
               operation, kSyncLimitMs);
}

void ReportRouter::Report(const AudioReport &report) {
  PostReport(&audio_inbox_, kAudioStatsMessage, report);
}

void ReportRouter::Report(const ConnectionReport &report) {
  PostReport(&connection_inbox_, kConnectionMessage, report);
}

void ReportRouter::Report(const VideoReport &report) {
  PostReport(&video_inbox_, kVideoStatsMessage, report);
}

template <class Item>
void ReportRouter::PostReport(PostedInbox<Item> *inbox, uint32_t id, const Item &report) {
  if (!open_ || report.call_id <= 0)
    return;
  if (talk_base::Thread::Current() == thread_)
    Record(report);
  else
    inbox->Post(thread_, sink_, id, report);
}

template <class Item> void ReportRouter::TakeReport(PostedInbox<Item> *inbox) {
  if (std::optional<Item> report = inbox->Take())
    Record(*report);
}

void ReportRouter::Deliver(talk_base::Message *message) {
  owner_.Check(__func__);
  if (talk_base::RunCall(message))
    return;
  std::unique_ptr<talk_base::MessageData> unknown(message->pdata);
  if (unknown)
    return;
  if (message->message_id == kAudioStatsMessage)
    TakeReport(&audio_inbox_);
  else if (message->message_id == kVideoStatsMessage)
    TakeReport(&video_inbox_);
  else if (message->message_id == kConnectionMessage)
    TakeReport(&connection_inbox_);
}

void ReportRouter::Clear() {
  owner_.Check(__func__);
  audio_inbox_.Clear();
  video_inbox_.Clear();
  connection_inbox_.Clear();
}

void ReportRouter::Record(const AudioReport &report) {
  owner_.Check(__func__);
  CallRecord *record = store_->Find(report.call_id);
  if (record == nullptr)
    return;
  voip_stat_proto::Event::AudioStat stat =
      MakeAudioStat(report.packets, report.levels, report.estimator, report.concealment);
  FillJitterBufferStat(report.jitter_buffer, &stat);
  record->OnAudioStat(stat);
}

void ReportRouter::Record(const ConnectionReport &report) {
  owner_.Check(__func__);
  if (CallRecord *record = store_->Find(report.call_id))
    record->OnConnection(report.local, report.remote);
}

void ReportRouter::Record(const VideoReport &report) {
  owner_.Check(__func__);
  if (CallRecord *record = store_->Find(report.call_id))
    record->OnVideoStat(
        MakeVideoStat(report.packets, report.decoder, report.estimator, report.retransmit));
}

} // namespace call_stat
} // namespace voip
