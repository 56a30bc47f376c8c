#include "base/directory_iterator.h"

#include <fcntl.h>

namespace talk_base {

DirectoryIterator::~DirectoryIterator() { Close(); }

void DirectoryIterator::Close() {
  if (listing_ != nullptr)
    closedir(listing_);
  listing_ = nullptr;
  name_.clear();
  status_ = {};
}

bool DirectoryIterator::Iterate(const Pathname &folder) {
  Close();
  folder_ = folder.pathname();
  listing_ = opendir(folder_.c_str());
  return listing_ != nullptr && ReadEntry();
}

bool DirectoryIterator::Next() { return listing_ != nullptr && ReadEntry(); }

bool DirectoryIterator::ReadEntry() {
  dirent *entry = readdir(listing_);
  if (entry == nullptr) {
    name_.clear();
    status_ = {};
    return false;
  }
  name_ = entry->d_name;
  // An entry that vanished since the listing was read keeps an empty status.
  if (fstatat(dirfd(listing_), entry->d_name, &status_, AT_SYMLINK_NOFOLLOW) != 0)
    status_ = {};
  return true;
}

bool DirectoryIterator::IsDirectory() const { return S_ISDIR(status_.st_mode); }

bool DirectoryIterator::IsSymbolicLink() const { return S_ISLNK(status_.st_mode); }

std::string DirectoryIterator::Name() const { return name_; }

uint64_t DirectoryIterator::FileSize() const { return static_cast<uint64_t>(status_.st_size); }

time_t DirectoryIterator::FileModifyTime() const { return status_.st_mtime; }

} // namespace talk_base
