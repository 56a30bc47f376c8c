// The process-wide file system, reached from any thread, and the opener of C-runtime files by
// UTF-8 path.
#ifndef BASE_FILESYSTEM_H_
#define BASE_FILESYSTEM_H_

#include <cstdio>
#include <string>

#include "base/filesystem_interface.h"

namespace talk_base {

class Filesystem {
public:
  // Created once, on first use, with empty organisation and application names; lives until
  // the process ends.
  static FilesystemInterface *EnsureDefaultFilesystem();

  static bool DeleteFile(const Pathname &path) {
    return EnsureDefaultFilesystem()->DeleteFile(path);
  }
  static bool CreateFolder(const Pathname &folder) {
    return EnsureDefaultFilesystem()->CreateFolder(folder);
  }
  static bool IsFolder(const Pathname &path) { return EnsureDefaultFilesystem()->IsFolder(path); }
  static bool IsFile(const Pathname &path) { return EnsureDefaultFilesystem()->IsFile(path); }
  static bool IsAbsent(const Pathname &path) { return EnsureDefaultFilesystem()->IsAbsent(path); }
  static FileStream *OpenFile(const Pathname &path, const std::string &mode) {
    return EnsureDefaultFilesystem()->OpenFile(path, mode);
  }
  static bool GetFileSize(const Pathname &path, size_t *size) {
    return EnsureDefaultFilesystem()->GetFileSize(path, size);
  }
};

// A C-runtime file opened by UTF-8 path and mode ("rb", "wb", ...), or null.
FILE *OpenFileUtf8(const std::string &path, const std::string &mode);

} // namespace talk_base

#endif // BASE_FILESYSTEM_H_
