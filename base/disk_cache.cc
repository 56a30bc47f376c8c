#include "base/disk_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "base/disk_cache_adapter.h"
#include "base/file_stream.h"
#include "base/text_encoding.h"

namespace talk_base {
namespace {

size_t FileSize(const std::string &filename) {
  struct stat info;
  return stat(filename.c_str(), &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
}

} // namespace

DiskCache::DiskCache() : max_cache_(0), total_size_(0), total_accessors_(0) {}

DiskCache::~DiskCache() = default;

bool DiskCache::Initialize(const std::string &folder, size_t size) {
  if (folder.empty())
    return false;
  folder_ = folder;
  if (folder_.back() != '/')
    folder_ += '/';
  max_cache_ = size;
  mkdir(folder_.c_str(), 0700);
  struct stat info;
  return stat(folder_.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

DiskCache::Entry *DiskCache::GetEntry(const std::string &id) const {
  auto found = entries_.find(id);
  return found == entries_.end() ? nullptr : &found->second;
}

bool DiskCache::HasResource(const std::string &id) const {
  const Entry *entry = GetEntry(id);
  return entry && entry->streams > 0;
}

bool DiskCache::LockResource(const std::string &id) {
  Entry *entry = GetEntry(id);
  if (!entry) {
    entry = &entries_[id];
    entry->last_modified = time(nullptr);
  }
  if (entry->lock_state != LS_UNLOCKED)
    return false;
  if (entry->accessors > 0)
    return false; // readers still hold it
  if (total_size_ > max_cache_ && !CheckLimit())
    return false;
  entry->lock_state = LS_LOCKED;
  return true;
}

StreamInterface *DiskCache::WriteResource(const std::string &id, size_t index) {
  Entry *entry = GetEntry(id);
  if (!entry || entry->lock_state != LS_LOCKED)
    return nullptr;
  const std::string filename = IdToFilename(id, index);
  const size_t previous = FileSize(filename);
  auto file = std::make_unique<FileStream>();
  if (!file->Open(filename, "wb", nullptr))
    return nullptr;
  entry->streams = std::max(entry->streams, index + 1);
  const size_t removed = std::min(entry->size, previous);
  entry->size -= removed;
  total_size_ -= removed;
  ++entry->accessors;
  ++total_accessors_;
  return new DiskCacheAdapter(this, id, index, file.release());
}

bool DiskCache::UnlockResource(const std::string &id) {
  Entry *entry = GetEntry(id);
  if (!entry || entry->lock_state != LS_LOCKED)
    return false;
  if (entry->accessors > 0) {
    entry->lock_state = LS_UNLOCKING;
  } else {
    entry->lock_state = LS_UNLOCKED;
    entry->last_modified = time(nullptr);
    CheckLimit();
  }
  return true;
}

StreamInterface *DiskCache::ReadResource(const std::string &id, size_t index) const {
  Entry *entry = GetEntry(id);
  if (!entry || entry->lock_state != LS_UNLOCKED || index >= entry->streams)
    return nullptr;
  auto file = std::make_unique<FileStream>();
  if (!file->Open(IdToFilename(id, index), "rb", nullptr))
    return nullptr;
  ++entry->accessors;
  ++total_accessors_;
  return new DiskCacheAdapter(this, id, index, file.release());
}

bool DiskCache::DeleteResource(const std::string &id) {
  Entry *entry = GetEntry(id);
  if (!entry)
    return true;
  if (entry->lock_state != LS_UNLOCKED || entry->accessors > 0)
    return false;
  bool success = true;
  for (size_t index = 0; index < entry->streams; ++index) {
    const std::string filename = IdToFilename(id, index);
    if (HasFile(filename) && !RemoveFile(filename))
      success = false;
  }
  total_size_ -= std::min(total_size_, entry->size);
  entries_.erase(id);
  return success;
}

bool DiskCache::CheckLimit() {
  while (total_size_ > max_cache_) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->second.lock_state != LS_UNLOCKED || it->second.accessors > 0)
        continue;
      if (oldest == entries_.end() || it->second.last_modified < oldest->second.last_modified)
        oldest = it;
    }
    if (oldest == entries_.end())
      return false;
    const std::string id = oldest->first;
    DeleteResource(id);
  }
  return true;
}

void DiskCache::ReleaseResource(const std::string &id, size_t index) const {
  Entry *entry = GetEntry(id);
  if (!entry)
    return;
  --entry->accessors;
  --total_accessors_;
  if (entry->lock_state != LS_UNLOCKED) {
    const size_t size = FileSize(IdToFilename(id, index));
    entry->size += size;
    total_size_ += size;
  }
  if (entry->lock_state == LS_UNLOCKING && entry->accessors == 0) {
    entry->lock_state = LS_UNLOCKED;
    entry->last_modified = time(nullptr);
    const_cast<DiskCache *>(this)->CheckLimit();
  }
}

std::string DiskCache::IdToFilename(const std::string &id, size_t index) const {
  // Path separators and the other characters a file name may not hold, and "%" itself.
  std::string escaped(id.size() * 3 + 1, '\0');
  escaped.resize(
      EscapeChars(&escaped[0], escaped.size(), id.data(), id.size(), IllegalFileNameChars(), '%'));
  return folder_ + escaped + "." + std::to_string(index);
}

bool DiskCache::HasFile(const std::string &filename) const {
  return access(filename.c_str(), F_OK) == 0;
}

bool DiskCache::RemoveFile(const std::string &filename) { return unlink(filename.c_str()) == 0; }

} // namespace talk_base
