#include "libvoip/src/call_stat/record_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ref_count.h"
#include "base/thread.h"

namespace voip {
namespace call_stat {
namespace {

class RecordStoreTest : public testing::Test {
protected:
  RecordRef Make(int id, const std::string &peer) {
    return new talk_base::RefCountedObject<CallRecord>(&thread_, id, "me@x", peer);
  }
  static std::vector<int> Ids(const RecordList &records) {
    std::vector<int> ids;
    for (const RecordRef &record : records)
      ids.push_back(record->id());
    return ids;
  }

  talk_base::AutoThread thread_;
  RecordStore store_{&thread_};
};

// A record goes active, finished (the last one, waiting), published (gone).
TEST_F(RecordStoreTest, ARecordGoesFromActiveToPendingToGone) {
  store_.Add(Make(1, "a@x"));
  store_.Add(Make(2, "b@x"));
  EXPECT_EQ(Ids(store_.active()), (std::vector<int>{1, 2}));
  EXPECT_TRUE(store_.Finish(store_.Find(1)));
  EXPECT_FALSE(store_.Finish(store_.Find(1))) << "finished twice";
  EXPECT_EQ(Ids(store_.active()), (std::vector<int>{2}));
  EXPECT_EQ(store_.LastFinished("a@x"), store_.Find(1));
  EXPECT_EQ(store_.LastFinished("b@x"), nullptr);

  const RecordList batch = store_.TakePending();
  EXPECT_EQ(Ids(batch), (std::vector<int>{1}));
  EXPECT_FALSE(store_.HasPending());
  store_.Forget(batch);
  EXPECT_EQ(store_.Find(1), nullptr);
  EXPECT_EQ(store_.LastFinished("a@x"), nullptr) << "a published record takes no late value";
  EXPECT_EQ(store_.size(), 1u);
}

TEST_F(RecordStoreTest, TheLastFinishedRecordIsQueuedOnceMore) {
  store_.Add(Make(1, "a@x"));
  store_.Finish(store_.Find(1));
  store_.TakePending();
  store_.QueueLastFinished();
  EXPECT_EQ(Ids(store_.TakePending()), (std::vector<int>{1}));
  EXPECT_EQ(store_.LastFinished("a@x"), nullptr);
}

TEST_F(RecordStoreTest, LookupFindsThePeersRecordBySession) {
  const std::vector<uint8_t> session = {1, 2, 3};
  store_.Add(Make(4, "a@x"));
  store_.Add(Make(5, "b@x"));
  store_.SetRecordId(store_.Find(5), session);
  EXPECT_EQ(store_.Lookup("b@x", session), 5);
  EXPECT_EQ(store_.Lookup("a@x", session), 0);
  EXPECT_EQ(store_.Lookup("b@x", {9}), 0);
}

TEST_F(RecordStoreTest, MasksRecordsWithoutDeviceEventsAreDroppedBeforePublishing) {
  store_.Restore(Make(1, CallRecord::kMasksPeer));
  store_.Restore(Make(2, "a@x"));
  store_.DropEmptyMasksRecords();
  EXPECT_EQ(store_.Find(1), nullptr);
  EXPECT_EQ(Ids(store_.TakePending()), (std::vector<int>{2}));
}

TEST_F(RecordStoreTest, TheNewestRecordsAreKeptForTheBackup) {
  for (int id = 1; id <= 5; ++id)
    store_.Add(Make(id, "a@x"));
  const std::vector<const voip_stat_proto::CallRecord *> newest = store_.Newest(2);
  ASSERT_EQ(newest.size(), 2u);
  EXPECT_EQ(newest[0], &store_.Find(4)->message());
  EXPECT_EQ(newest[1], &store_.Find(5)->message());
  EXPECT_EQ(store_.Newest(10).size(), 5u);
  store_.Clear();
  EXPECT_EQ(store_.size(), 0u);
  EXPECT_TRUE(store_.active().empty());
}

} // namespace
} // namespace call_stat
} // namespace voip
