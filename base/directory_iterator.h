// Lists the entries of one folder, "." and ".." included. Entries are described as they are,
// never through a symbolic link: a link is not a directory, whatever it points to. Belongs to
// one thread at a time.
#ifndef BASE_DIRECTORY_ITERATOR_H_
#define BASE_DIRECTORY_ITERATOR_H_

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "base/pathname.h"

namespace talk_base {

class DirectoryIterator {
public:
  DirectoryIterator() = default;
  DirectoryIterator(const DirectoryIterator &) = delete;
  DirectoryIterator &operator=(const DirectoryIterator &) = delete;
  virtual ~DirectoryIterator();

  // Closes an earlier listing and starts one of `folder`; true when it has a first entry.
  virtual bool Iterate(const Pathname &folder);
  // True when another entry was found.
  virtual bool Next();

  virtual bool IsDirectory() const;
  virtual bool IsSymbolicLink() const;
  virtual std::string Name() const;
  // The full size: files past 4 GiB are not cut to 32 bits.
  virtual uint64_t FileSize() const;
  // Seconds since 1970 of the entry's last modification.
  virtual time_t FileModifyTime() const;

private:
  // Reads the next entry and its status; false at the end of the listing.
  bool ReadEntry();
  void Close();

  std::string folder_;
  DIR *listing_ = nullptr;
  std::string name_;
  struct stat status_ = {};
};

} // namespace talk_base

#endif // BASE_DIRECTORY_ITERATOR_H_
