#include "libvoip/src/call_stat/record_outbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/thread.h"
#include "base/thread_call.h"
#include "libvoip/src/call_stat/backup_store.h"
#include "libvoip/src/call_stat/pb/backup_file.pb.h"
#include "libvoip/src/call_stat/pb/strict_parse.h"
#include "testing/temp_folder.h"

namespace voip {
namespace call_stat {
namespace {

constexpr const char *kFallbackId = "5e1f0c3a9b7d2486";

class RecordOutboxTest : public testing::Test, public talk_base::MessageHandler {
protected:
  void OnMessage(talk_base::Message *message) override { talk_base::RunCall(message); }

  std::string BackupPath() const { return folder_.path() + kBackupFileName; }
  std::vector<std::string> BackupPeers() const {
    voip_stat_proto::BackupFile file;
    EXPECT_TRUE(ParseStrict(folder_.ReadFile(kBackupFileName), &file));
    std::vector<std::string> peers;
    for (const voip_stat_proto::CallRecord &record : file.records())
      peers.push_back(record.peer());
    return peers;
  }
  // The restored record of `peer`, whose record id is its peer's name.
  RecordRef Restored(const std::string &peer) {
    return store_.Find(store_.Lookup(peer, std::vector<uint8_t>(peer.begin(), peer.end())));
  }

  talk_base::TempFolder folder_;
  talk_base::AutoThread thread_;
  RecordStore store_{&thread_};
  RecordOutbox outbox_{&thread_, this, &store_};
};

TEST_F(RecordOutboxTest, TheBackupIsRestoredOnceAndWhatIsPublishedLeavesIt) {
  std::vector<voip_stat_proto::CallRecord> stored(2);
  stored[0].set_peer("a@x");
  stored[0].set_record_id("a@x");
  stored[1].set_peer("b@x");
  stored[1].set_record_id("b@x");
  ASSERT_TRUE(WriteBackupFile(BackupPath(), {&stored[0], &stored[1]}));

  outbox_.Open(BackupPath(), kFallbackId, "tag", "");
  ASSERT_NE(outbox_.publisher(), nullptr);
  EXPECT_EQ(store_.size(), 2u);
  EXPECT_EQ(outbox_.publisher()->pending_count(), 2u) << "restored records go to the publisher";
  outbox_.Open(BackupPath(), kFallbackId, "tag", "");
  EXPECT_EQ(store_.size(), 2u) << "a second open restores nothing more";

  const RecordRef published = Restored("a@x");
  ASSERT_NE(published, nullptr);
  outbox_.publisher()->SignalPublished(RecordList{published});
  EXPECT_EQ(store_.size(), 1u);
  EXPECT_EQ(Restored("a@x"), nullptr);
  EXPECT_EQ(BackupPeers(), (std::vector<std::string>{"b@x"}));

  outbox_.Close();
  EXPECT_EQ(outbox_.publisher(), nullptr);
  EXPECT_EQ(BackupPeers(), (std::vector<std::string>{"b@x"})) << "written on close";
}

TEST_F(RecordOutboxTest, AFinishedRecordIsWrittenAtOnceAndLeavesTheActiveOnes) {
  outbox_.Open(BackupPath(), kFallbackId, "tag", "");
  RecordRef record(new talk_base::RefCountedObject<CallRecord>(&thread_, 1, "me@x", "a@x"));
  store_.Add(record);
  outbox_.OnRecordFinished(record.get());
  EXPECT_TRUE(store_.active().empty());
  EXPECT_EQ(BackupPeers(), (std::vector<std::string>{"a@x"}));
  EXPECT_EQ(store_.LastFinished("a@x"), record.get());
}

} // namespace
} // namespace call_stat
} // namespace voip
