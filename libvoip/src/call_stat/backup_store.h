// The backup file of unsent call records ("vplog.dat"): a BackupFile message of version 100,
// written whole and readable only by its owner, since it holds accounts, peers, relay
// addresses and device names. Called on "callstat".
#ifndef LIBVOIP_SRC_CALL_STAT_BACKUP_STORE_H_
#define LIBVOIP_SRC_CALL_STAT_BACKUP_STORE_H_

#include <optional>
#include <string>
#include <vector>

#include "libvoip/src/call_stat/pb/call_rec.pb.h"

namespace voip {
namespace call_stat {

constexpr const char *kBackupFileName = "vplog.dat";
constexpr int kBackupVersion = 100;
// Files above these are not backups this system wrote.
constexpr size_t kMaxBackupBytes = 16 * 1024 * 1024;
constexpr int kMaxBackupRecords = 40;
constexpr int kMaxStoredEvents = 400;
constexpr int kMaxStoredHistograms = 50;

// Replaces the file (mode 0600); on any failure the file is deleted and false returned.
bool WriteBackupFile(const std::string &path,
                     const std::vector<const voip_stat_proto::CallRecord *> &records);

// The stored records; a missing, empty, oversized, unreadable, unparsable or other-version file
// is deleted and gives nothing.
std::optional<std::vector<voip_stat_proto::CallRecord>> LoadBackupFile(const std::string &path);

// The same check on bytes already read (for the fuzzer and the loader).
std::optional<std::vector<voip_stat_proto::CallRecord>> ParseBackup(const std::string &bytes);

} // namespace call_stat
} // namespace voip

#endif // LIBVOIP_SRC_CALL_STAT_BACKUP_STORE_H_
