// The backup file of call statistics over arbitrary bytes: the restore either refuses the bytes
// or gives records that write out again and read back to the same bytes, with nothing the
// schemas do not know.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "libvoip/src/call_stat/backup_store.h"
#include "libvoip/src/call_stat/pb/backup_file.pb.h"
#include "libvoip/src/call_stat/pb/strict_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  const auto records = voip::call_stat::ParseBackup(bytes);
  if (!records)
    return 0;
  voip_stat_proto::BackupFile file;
  file.set_version(voip_stat_proto::BackupFile::VERSION_100);
  for (const voip_stat_proto::CallRecord &record : *records)
    *file.add_records() = record;
  const std::string written = file.SerializeAsString();
  voip_stat_proto::BackupFile again;
  if (!voip::call_stat::ParseStrict(written, &again) || again.SerializeAsString() != written)
    std::abort();
  return 0;
}
