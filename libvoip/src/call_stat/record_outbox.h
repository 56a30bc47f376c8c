// The statistics sink's records on their way out, on "callstat": the backup file keeps the
// records not yet published (written kBackupDelayMs after the last change, or at once), finished
// records go to the Publisher kPublishDelayMs after they finish, and the ones it reports
// published leave the store and the file. Its delayed messages go to the sink, whose OnMessage
// runs them.
#ifndef LIBVOIP_SRC_CALL_STAT_RECORD_OUTBOX_H_
#define LIBVOIP_SRC_CALL_STAT_RECORD_OUTBOX_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/message_handler.h"
#include "base/sigslot.h"
#include "base/thread_checker.h"
#include "libvoip/src/call_stat/call_record.h"
#include "libvoip/src/call_stat/publisher.h"
#include "libvoip/src/call_stat/record_store.h"

namespace talk_base {
class Thread;
} // namespace talk_base

namespace voip {
namespace call_stat {

class RecordOutbox : public sigslot::has_slots {
public:
  static constexpr int kBackupDelayMs = 3000;
  static constexpr int kPublishDelayMs = 1000;
  // The delayed messages, which run posted calls.
  enum Message : uint32_t { kWriteBackupMessage = 52, kPublishMessage = 54 };

  RecordOutbox(talk_base::Thread *thread, talk_base::MessageHandler *sink, RecordStore *store);

  // The record signals: a change (`now`: write at once) and the finish.
  void OnRecordChanged(CallRecord *record, bool now);
  void OnRecordFinished(CallRecord *record);

  // Names the backup file and configures the Publisher (made on first use with
  // `fallback_upload_id`); the first time, the file's records are restored and published.
  void Open(const std::string &backup_path, const std::string &fallback_upload_id,
            const std::string &client_tag, const std::string &servers);
  // `kind` is a voip::ProxyType.
  void SetProxy(const std::string &fallback_upload_id, int kind, const std::string &address,
                const std::string &user, const std::string &password);
  // Hands the pending records to the Publisher, when there is one.
  void PublishPending();
  // Cancels a delayed write and writes at once.
  void WriteBackupNow();
  void WriteBackup();
  // Writes the backup file and drops the Publisher.
  void Close();

  Publisher *publisher() const { return publisher_.get(); }
  const std::string &backup_path() const { return backup_path_; }

private:
  void PostBackupTimer(int delay_ms);
  void OnBackupTimer();
  void OnPublished(const RecordList &records);
  void LoadBackup();
  void EnsurePublisher(const std::string &fallback_upload_id);

  talk_base::Thread *const thread_;
  talk_base::MessageHandler *const sink_;
  RecordStore *const store_;
  talk_base::ThreadChecker owner_;
  std::string backup_path_;
  bool loaded_ = false;
  // When the delayed backup write is due, and whether its timer message is queued.
  std::optional<uint32_t> backup_due_;
  bool backup_timer_posted_ = false;
  std::unique_ptr<Publisher> publisher_;
};

} // namespace call_stat
} // namespace voip

#endif // LIBVOIP_SRC_CALL_STAT_RECORD_OUTBOX_H_
