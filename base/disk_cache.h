// Resources kept in files of one folder: each identified by a text id and made of numbered
// streams, with a total size limit (oldest unused entries go first), one writer at a time and
// counted readers. The HTTP client stores response headers as stream 0 and bodies as stream 1.
// One thread.
#ifndef BASE_DISK_CACHE_H_
#define BASE_DISK_CACHE_H_

#include <cstddef>
#include <ctime>
#include <map>
#include <string>

#include "base/stream_interface.h"

namespace talk_base {

class DiskCache {
public:
  DiskCache();
  virtual ~DiskCache();
  DiskCache(const DiskCache &) = delete;
  DiskCache &operator=(const DiskCache &) = delete;

  // The folder (created when missing) and the limit. The resources of an earlier run in the
  // folder are taken up, except those whose writer never finished (their files are removed);
  // the oldest go when they pass the limit.
  bool Initialize(const std::string &folder, size_t size);

  bool HasResource(const std::string &id) const;
  bool LockResource(const std::string &id);
  // The stream to write; owned by the caller, whose deletion reports the release.
  StreamInterface *WriteResource(const std::string &id, size_t index);
  bool UnlockResource(const std::string &id);
  StreamInterface *ReadResource(const std::string &id, size_t index) const;
  bool DeleteResource(const std::string &id);

  size_t total_size() const { return total_size_; }
  // The file of stream `index` of `id`.
  std::string IdToFilename(const std::string &id, size_t index) const;

protected:
  virtual bool HasFile(const std::string &filename) const;
  virtual bool RemoveFile(const std::string &filename);

private:
  friend class DiskCacheAdapter;

  enum LockState { LS_UNLOCKED = 0, LS_LOCKED = 1, LS_UNLOCKING = 2 };
  struct Entry {
    LockState lock_state = LS_UNLOCKED;
    size_t accessors = 0;
    size_t size = 0;
    size_t streams = 0;
    time_t last_modified = 0;
  };

  // Takes up the stream files in the folder; removes those of unfinished writes.
  void ScanFolder();
  // The id and index of a stream file's name; false for a name the cache did not make.
  bool FilenameToId(const std::string &name, std::string *id, size_t *index) const;
  // While a writer holds an id, a marker file says its streams may be incomplete.
  std::string WritingMarker(const std::string &id) const;
  void SetUnlocked(const std::string &id, Entry *entry);
  bool CheckLimit();
  void ReleaseResource(const std::string &id, size_t index) const;
  Entry *GetEntry(const std::string &id) const;

  std::string folder_;
  size_t max_cache_;
  mutable size_t total_size_;
  // Readers and the release of streams change bookkeeping from const paths.
  mutable std::map<std::string, Entry> entries_;
  mutable size_t total_accessors_;
};

} // namespace talk_base

#endif // BASE_DISK_CACHE_H_
