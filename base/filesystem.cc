#include "base/filesystem.h"

#include "base/unix_filesystem.h"

namespace talk_base {

FilesystemInterface *Filesystem::EnsureDefaultFilesystem() {
  // Never destroyed: callers on other threads may still use it while the process ends.
  static FilesystemInterface *const instance = new UnixFilesystem();
  return instance;
}

FILE *OpenFileUtf8(const std::string &path, const std::string &mode) {
  if (path.empty() || path.find('\0') != std::string::npos)
    return nullptr;
  return std::fopen(path.c_str(), mode.c_str());
}

} // namespace talk_base
