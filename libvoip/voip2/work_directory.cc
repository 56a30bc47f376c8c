#include "libvoip/voip2/work_directory.h"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>

namespace voip2 {
namespace {

std::mutex &DirectoryLock() {
  static std::mutex lock;
  return lock;
}

std::string &DirectoryText() {
  static std::string text;
  return text;
}

} // namespace

bool PrepareWorkDirectory(const std::string &data_path, std::string *directory) {
  if (data_path.empty())
    return false;
  std::string folder = data_path;
  if (folder.back() != '/')
    folder += '/';
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      return false;
    if (stat(folder.c_str(), &info) != 0)
      return false;
  }
  if (!S_ISDIR(info.st_mode))
    return false;
  *directory = folder;
  return true;
}

void SetWorkDirectory(const std::string &directory) {
  std::lock_guard<std::mutex> hold(DirectoryLock());
  DirectoryText() = directory;
}

std::string GetWorkDirectory() {
  std::lock_guard<std::mutex> hold(DirectoryLock());
  return DirectoryText();
}

} // namespace voip2
