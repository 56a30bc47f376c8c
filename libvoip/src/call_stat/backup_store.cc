/*
 * Stores call records on disk as one protobuf message and reads them back. Writing serializes
 * copies of the records and pushes the bytes through a descriptor. Loading reads a size-checked
 * regular file and passes it to the parser, which checks version and counts. Either path unlinks
 * the file when a step fails.
 */
#include "libvoip/src/call_stat/backup_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libvoip/src/call_stat/pb/backup_file.pb.h"
#include "libvoip/src/call_stat/pb/strict_parse.h"

namespace voip {
namespace call_stat {
namespace {

// A write may take fewer bytes than asked, so the loop goes on from the count written; zero or an
// error ends it as a failure.
bool WriteAll(int fd, const std::string &bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0)
      return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(const std::string &path, std::string *bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat info {};
  // The checks use the open descriptor, so they concern the same file that is read, and the size
  // limit is tested before the buffer grows.
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
            static_cast<size_t>(info.st_size) <= kMaxBackupBytes;
  if (ok) {
    bytes->resize(static_cast<size_t>(info.st_size));
    size_t got = 0;
    while (ok && got < bytes->size()) {
      const ssize_t n = ::read(fd, &(*bytes)[got], bytes->size() - got);
      // Zero here means the file shrank after fstat; accepting it would leave zero bytes at the
      // end of the buffer.
      ok = n > 0;
      if (ok)
        got += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  return ok;
}

} // namespace

bool WriteBackupFile(const std::string &path,
                     const std::vector<const voip_stat_proto::CallRecord *> &records) {
  voip_stat_proto::BackupFile file;
  file.set_version(voip_stat_proto::BackupFile::VERSION_100);
  for (const voip_stat_proto::CallRecord *record : records)
    *file.add_records() = *record;
  std::string bytes;
  bool ok = file.SerializeToString(&bytes);
  if (ok) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // An older file may have been made with wider rights.
    ok = fd >= 0 && ::fchmod(fd, 0600) == 0 && WriteAll(fd, bytes);
    // A delayed write error may show only at close.
    if (fd >= 0 && ::close(fd) != 0)
      ok = false;
  }
  if (!ok)
    ::unlink(path.c_str());
  return ok;
}

std::optional<std::vector<voip_stat_proto::CallRecord>> ParseBackup(const std::string &bytes) {
  voip_stat_proto::BackupFile file;
  if (bytes.empty() || !ParseStrict(bytes, &file) || file.version() != kBackupVersion)
    return std::nullopt;
  // More than this system ever writes: not one of its backups.
  if (file.records_size() > kMaxBackupRecords)
    return std::nullopt;
  for (const voip_stat_proto::CallRecord &record : file.records()) {
    if (record.events_size() > kMaxStoredEvents || record.histograms_size() > kMaxStoredHistograms)
      return std::nullopt;
  }
  std::vector<voip_stat_proto::CallRecord> records(file.records().begin(), file.records().end());
  return records;
}

std::optional<std::vector<voip_stat_proto::CallRecord>> LoadBackupFile(const std::string &path) {
  std::string bytes;
  std::optional<std::vector<voip_stat_proto::CallRecord>> records;
  if (ReadAll(path, &bytes))
    records = ParseBackup(bytes);
  // A valid backup with no records gives an empty vector, not nullopt, so its file stays.
  if (!records)
    ::unlink(path.c_str());
  return records;
}

} // namespace call_stat
} // namespace voip
