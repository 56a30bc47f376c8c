#include "libvoip/src/call_stat/record_outbox.h"

#include <cstdio>

#include "base/thread.h"
#include "base/thread_call.h"
#include "base/time_utils.h"
#include "libvoip/src/call_stat/backup_store.h"

namespace voip {
namespace call_stat {

RecordOutbox::RecordOutbox(talk_base::Thread *thread, talk_base::MessageHandler *sink,
                           RecordStore *store)
    : thread_(thread), sink_(sink), store_(store), owner_("RecordOutbox", thread) {}

void RecordOutbox::OnRecordChanged(CallRecord * /*record*/, bool now) {
  owner_.Check(__func__);
  if (now) {
    WriteBackupNow();
    return;
  }
  // Each change moves the due time; one timer follows it, so an event costs no queue scan.
  backup_due_ = talk_base::TimeAfter(kBackupDelayMs);
  if (!backup_timer_posted_)
    PostBackupTimer(kBackupDelayMs);
}

void RecordOutbox::PostBackupTimer(int delay_ms) {
  backup_timer_posted_ = true;
  thread_->PostDelayed(delay_ms, sink_, kWriteBackupMessage,
                       talk_base::NewPostedCall([this] { OnBackupTimer(); }));
}

void RecordOutbox::OnBackupTimer() {
  owner_.Check(__func__);
  backup_timer_posted_ = false;
  if (!backup_due_)
    return;
  const int32_t left_ms = talk_base::TimeDiff(*backup_due_, talk_base::Time());
  if (left_ms > 0) {
    PostBackupTimer(left_ms);
    return;
  }
  WriteBackupNow();
}

void RecordOutbox::WriteBackupNow() {
  owner_.Check(__func__);
  backup_due_.reset();
  WriteBackup();
}

void RecordOutbox::OnRecordFinished(CallRecord *record) {
  owner_.Check(__func__);
  WriteBackupNow();
  if (!store_->Finish(record))
    return;
  thread_->PostDelayed(kPublishDelayMs, sink_, kPublishMessage,
                       talk_base::NewPostedCall([this] { PublishPending(); }));
}

void RecordOutbox::OnPublished(const RecordList &records) {
  owner_.Check(__func__);
  store_->Forget(records);
  WriteBackup();
}

void RecordOutbox::WriteBackup() {
  owner_.Check(__func__);
  if (backup_path_.empty())
    return;
  if (!WriteBackupFile(backup_path_, store_->Newest(kMaxBackupRecords)))
    std::fprintf(stderr, "call statistics: the backup file could not be written; removed\n");
}

void RecordOutbox::LoadBackup() {
  owner_.Check(__func__);
  store_->ForgetLastFinished();
  if (auto stored = LoadBackupFile(backup_path_)) {
    for (const voip_stat_proto::CallRecord &message : *stored)
      store_->Restore(new talk_base::RefCountedObject<CallRecord>(thread_, NextCallId(), message));
  }
  PublishPending();
}

void RecordOutbox::PublishPending() {
  owner_.Check(__func__);
  thread_->Clear(sink_, kPublishMessage);
  store_->DropEmptyMasksRecords();
  if (!publisher_ || !store_->HasPending())
    return;
  publisher_->Publish(store_->TakePending());
}

void RecordOutbox::EnsurePublisher(const std::string &fallback_upload_id) {
  owner_.Check(__func__);
  if (publisher_)
    return;
  publisher_ = std::make_unique<Publisher>(thread_, fallback_upload_id);
  publisher_->SignalPublished.connect(this, &RecordOutbox::OnPublished);
}

void RecordOutbox::Open(const std::string &backup_path, const std::string &fallback_upload_id,
                        const std::string &client_tag, const std::string &servers) {
  owner_.Check(__func__);
  backup_path_ = backup_path;
  EnsurePublisher(fallback_upload_id);
  publisher_->SetClientTag(client_tag);
  publisher_->SetServers(servers);
  PublishPending();
  if (!loaded_) {
    loaded_ = true;
    LoadBackup();
  }
}

void RecordOutbox::SetProxy(const std::string &fallback_upload_id, int kind,
                            const std::string &address, const std::string &user,
                            const std::string &password) {
  owner_.Check(__func__);
  EnsurePublisher(fallback_upload_id);
  publisher_->SetProxy(kind, address, user, password);
  PublishPending();
}

void RecordOutbox::Close() {
  owner_.Check(__func__);
  WriteBackup();
  publisher_.reset();
}

} // namespace call_stat
} // namespace voip
