#include "libvoip/src/call_stat/record_store.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace voip {
namespace call_stat {

int NextCallId() {
  static std::atomic<int> last_call_id{0};
  return ++last_call_id;
}

RecordStore::RecordStore(talk_base::Thread *owner) : owner_("RecordStore", owner) {}

size_t RecordStore::size() const {
  std::lock_guard<std::mutex> hold(lock_);
  return records_.size();
}

int RecordStore::Lookup(const std::string &peer, const std::vector<uint8_t> &session) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (const auto &[id, record] : records_) {
    if (record->peer() == peer && record->record_id() == session)
      return id;
  }
  return 0;
}

void RecordStore::Add(const RecordRef &record) {
  owner_.Check(__func__);
  std::lock_guard<std::mutex> hold(lock_);
  records_[record->id()] = record;
  active_.push_back(record);
}

void RecordStore::Restore(const RecordRef &record) {
  owner_.Check(__func__);
  std::lock_guard<std::mutex> hold(lock_);
  records_[record->id()] = record;
  pending_.push_back(record);
}

CallRecord *RecordStore::Find(int call_id) const {
  owner_.Check(__func__);
  auto found = records_.find(call_id);
  return found == records_.end() ? nullptr : found->second.get();
}

void RecordStore::SetRecordId(CallRecord *record, const std::vector<uint8_t> &session) {
  owner_.Check(__func__);
  std::lock_guard<std::mutex> hold(lock_);
  record->SetRecordId(session);
}

const RecordList &RecordStore::active() const {
  owner_.Check(__func__);
  return active_;
}

bool RecordStore::Finish(CallRecord *record) {
  owner_.Check(__func__);
  std::lock_guard<std::mutex> hold(lock_);
  auto found = std::find_if(active_.begin(), active_.end(),
                            [record](const RecordRef &entry) { return entry.get() == record; });
  if (found == active_.end())
    return false;
  last_finished_ = *found;
  pending_.push_back(*found);
  active_.erase(found);
  return true;
}

CallRecord *RecordStore::LastFinished(const std::string &peer) const {
  owner_.Check(__func__);
  return last_finished_ && last_finished_->peer() == peer ? last_finished_.get() : nullptr;
}

void RecordStore::QueueLastFinished() {
  owner_.Check(__func__);
  std::lock_guard<std::mutex> hold(lock_);
  pending_.push_back(last_finished_);
  last_finished_ = nullptr;
}

void RecordStore::ForgetLastFinished() {
  owner_.Check(__func__);
  std::lock_guard<std::mutex> hold(lock_);
  last_finished_ = nullptr;
}

void RecordStore::Forget(const RecordList &published) {
  owner_.Check(__func__);
  std::lock_guard<std::mutex> hold(lock_);
  for (const RecordRef &record : published)
    EraseLocked(record.get());
}

void RecordStore::DropEmptyMasksRecords() {
  owner_.Check(__func__);
  std::lock_guard<std::mutex> hold(lock_);
  for (auto entry = pending_.begin(); entry != pending_.end();) {
    CallRecord *record = entry->get();
    if (record->peer() == CallRecord::kMasksPeer && !record->HasDeviceEvents()) {
      EraseLocked(record);
      entry = pending_.erase(entry);
    } else {
      ++entry;
    }
  }
}

bool RecordStore::HasPending() const {
  owner_.Check(__func__);
  return !pending_.empty();
}

RecordList RecordStore::TakePending() {
  owner_.Check(__func__);
  RecordList batch;
  std::lock_guard<std::mutex> hold(lock_);
  batch.swap(pending_);
  return batch;
}

std::vector<const voip_stat_proto::CallRecord *> RecordStore::Newest(size_t count) const {
  owner_.Check(__func__);
  std::vector<const voip_stat_proto::CallRecord *> messages;
  std::lock_guard<std::mutex> hold(lock_);
  auto first = records_.begin();
  if (records_.size() > count)
    std::advance(first, records_.size() - count);
  for (auto entry = first; entry != records_.end(); ++entry)
    messages.push_back(&entry->second->message());
  return messages;
}

void RecordStore::Clear() {
  owner_.Check(__func__);
  std::lock_guard<std::mutex> hold(lock_);
  records_.clear();
  active_.clear();
  pending_.clear();
  last_finished_ = nullptr;
}

void RecordStore::EraseLocked(CallRecord *record) {
  if (last_finished_.get() == record)
    last_finished_ = nullptr;
  records_.erase(record->id());
}
} // namespace call_stat
} // namespace voip
