#include "libvoip/voip2/work_directory.h"

#include <mutex>

#include "base/filesystem.h"
#include "base/pathname.h"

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
  talk_base::Pathname folder;
  folder.SetFolder(data_path);
  if (talk_base::Filesystem::IsAbsent(folder) && !talk_base::Filesystem::CreateFolder(folder))
    return false;
  if (!talk_base::Filesystem::IsFolder(folder))
    return false;
  *directory = folder.pathname();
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
