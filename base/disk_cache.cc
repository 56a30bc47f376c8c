#include "base/disk_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "base/directory_iterator.h"
#include "base/disk_cache_adapter.h"
#include "base/file_stream.h"
#include "base/text_encoding.h"

namespace talk_base {
namespace {

size_t FileSize(const std::string &filename) {
  struct stat info;
  return stat(filename.c_str(), &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
}

constexpr char kWritingSuffix[] = ".writing";

bool EndsWith(const std::string &text, const std::string &suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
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
  if (stat(folder_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return false;
  ScanFolder();
  return true;
}

void DiskCache::ScanFolder() {
  struct Found {
    std::string id;
    size_t index;
    size_t size;
    time_t modified;
  };
  std::vector<Found> streams;
  std::set<std::string> unfinished;
  DirectoryIterator listing;
  for (bool more = listing.Iterate(Pathname(folder_)); more; more = listing.Next()) {
    if (listing.IsDirectory() || listing.IsSymbolicLink())
      continue;
    const std::string name = listing.Name();
    Found found;
    if (EndsWith(name, kWritingSuffix)) {
      if (FilenameToId(name.substr(0, name.size() - strlen(kWritingSuffix)) + ".0", &found.id,
                       &found.index))
        unfinished.insert(found.id);
    } else if (FilenameToId(name, &found.id, &found.index)) {
      found.size = static_cast<size_t>(listing.FileSize());
      found.modified = listing.FileModifyTime();
      streams.push_back(found);
    }
  }
  for (const Found &found : streams) {
    if (unfinished.count(found.id)) {
      RemoveFile(IdToFilename(found.id, found.index));
      continue;
    }
    Entry &entry = entries_[found.id];
    entry.streams = std::max(entry.streams, found.index + 1);
    entry.size += found.size;
    entry.last_modified = std::max(entry.last_modified, found.modified);
    total_size_ += found.size;
  }
  for (const std::string &id : unfinished)
    RemoveFile(WritingMarker(id));
  CheckLimit();
}

bool DiskCache::FilenameToId(const std::string &name, std::string *id, size_t *index) const {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size() ||
      name.find_first_not_of("0123456789", dot + 1) != std::string::npos || dot + 10 < name.size())
    return false;
  id->clear();
  for (size_t i = 0; i < dot; ++i) {
    if (name[i] == '%' && i + 2 < dot && isxdigit(static_cast<unsigned char>(name[i + 1])) &&
        isxdigit(static_cast<unsigned char>(name[i + 2]))) {
      id->push_back(static_cast<char>(strtol(name.substr(i + 1, 2).c_str(), nullptr, 16)));
      i += 2;
    } else {
      id->push_back(name[i]);
    }
  }
  *index = static_cast<size_t>(strtoul(name.c_str() + dot + 1, nullptr, 10));
  // Only the one spelling the cache itself writes.
  return IdToFilename(*id, *index) == folder_ + name;
}

std::string DiskCache::WritingMarker(const std::string &id) const {
  std::string name = IdToFilename(id, 0);
  name.resize(name.size() - 2); // ".0"
  return name + kWritingSuffix;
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
  // Without the marker a crash while writing would leave streams that look complete.
  FileStream marker;
  if (!marker.Open(WritingMarker(id), "wb", nullptr))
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
  if (entry->accessors > 0)
    entry->lock_state = LS_UNLOCKING;
  else
    SetUnlocked(id, entry);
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
  if (entry->lock_state == LS_UNLOCKING && entry->accessors == 0)
    const_cast<DiskCache *>(this)->SetUnlocked(id, entry);
}

void DiskCache::SetUnlocked(const std::string &id, Entry *entry) {
  entry->lock_state = LS_UNLOCKED;
  entry->last_modified = time(nullptr);
  RemoveFile(WritingMarker(id));
  CheckLimit();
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
