// The statistics sink's records: every record by call id, of which the active ones, the finished
// ones waiting to be published and the last finished one (a late peer value may still reach it).
// Changed only on "callstat", which reads it freely; Lookup, size and the record ids are read
// from any thread under the store's lock.
#ifndef LIBVOIP_SRC_CALL_STAT_RECORD_STORE_H_
#define LIBVOIP_SRC_CALL_STAT_RECORD_STORE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/thread_checker.h"
#include "libvoip/src/call_stat/call_record.h"
#include "libvoip/src/call_stat/publisher.h"

namespace talk_base {
class Thread;
} // namespace talk_base

namespace voip {
namespace call_stat {

// The next call id of the process, for created and restored records alike; the first is 1. Any
// thread.
int NextCallId();

class RecordStore {
public:
  explicit RecordStore(talk_base::Thread *owner);

  // Any thread.
  size_t size() const;
  // The call id of the record of `peer` with `session` as its record id, or 0.
  int Lookup(const std::string &peer, const std::vector<uint8_t> &session) const;

  // "callstat".
  // A new call's record, active.
  void Add(const RecordRef &record);
  // A record from the backup file, waiting to be published.
  void Restore(const RecordRef &record);
  CallRecord *Find(int call_id) const;
  void SetRecordId(CallRecord *record, const std::vector<uint8_t> &session);
  const RecordList &active() const;
  // An active record that ended becomes the last finished one and waits to be published; false
  // when it was not active.
  bool Finish(CallRecord *record);
  // The last finished record when it is `peer`'s, else null; QueueLastFinished hands it on.
  CallRecord *LastFinished(const std::string &peer) const;
  void QueueLastFinished();
  void ForgetLastFinished();
  // Drops the published records.
  void Forget(const RecordList &published);
  // Drops the waiting masks records that saw no device event: nothing to publish.
  void DropEmptyMasksRecords();
  bool HasPending() const;
  RecordList TakePending();
  // The messages of the newest `count` records, oldest first.
  std::vector<const voip_stat_proto::CallRecord *> Newest(size_t count) const;
  void Clear();

private:
  // With the lock held.
  void EraseLocked(CallRecord *record);

  talk_base::ThreadChecker owner_;
  mutable std::mutex lock_;
  std::map<int, RecordRef> records_;
  RecordList active_;
  RecordList pending_;
  RecordRef last_finished_;
};

} // namespace call_stat
} // namespace voip

#endif // LIBVOIP_SRC_CALL_STAT_RECORD_STORE_H_
