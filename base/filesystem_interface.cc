#include "base/filesystem_interface.h"

#include <unistd.h>

#include <memory>
#include <vector>

#include "base/directory_iterator.h"

namespace talk_base {

namespace {

bool IsDotEntry(const std::string &name) { return name == "." || name == ".."; }

bool CopySymbolicLink(const Pathname &source, const Pathname &target) {
  std::vector<char> link(4096);
  ssize_t length = readlink(source.pathname().c_str(), link.data(), link.size());
  if (length < 0 || static_cast<size_t>(length) >= link.size())
    return false;
  return symlink(std::string(link.data(), length).c_str(), target.pathname().c_str()) == 0;
}

} // namespace

DirectoryIterator *FilesystemInterface::IterateDirectory() { return new DirectoryIterator(); }

bool FilesystemInterface::DeleteFolderContents(const Pathname &folder) {
  std::unique_ptr<DirectoryIterator> entries(IterateDirectory());
  if (!entries)
    return false;
  bool success = true;
  if (!entries->Iterate(folder))
    return true;
  do {
    std::string name = entries->Name();
    if (IsDotEntry(name))
      continue;
    if (entries->IsDirectory()) {
      Pathname subfolder(folder);
      subfolder.AppendFolder(name);
      success = DeleteFolderAndContents(subfolder) && success;
    } else {
      success = DeleteFile(Pathname(folder.folder(), name)) && success;
    }
  } while (entries->Next());
  return success;
}

bool FilesystemInterface::DeleteFolderAndContents(const Pathname &folder) {
  return DeleteFolderContents(folder) && DeleteEmptyFolder(folder);
}

bool FilesystemInterface::CopyFolder(const Pathname &old_path, const Pathname &new_path) {
  if (!CreateFolder(new_path))
    return false;
  std::unique_ptr<DirectoryIterator> entries(IterateDirectory());
  if (!entries)
    return false;
  bool success = true;
  if (!entries->Iterate(old_path))
    return true;
  do {
    std::string name = entries->Name();
    if (IsDotEntry(name))
      continue;
    if (entries->IsDirectory()) {
      Pathname source(old_path);
      source.AppendFolder(name);
      Pathname target(new_path);
      target.AppendFolder(name);
      success = CopyFolder(source, target) && success;
    } else {
      Pathname source(old_path.folder(), name);
      Pathname target(new_path.folder(), name);
      bool copied =
          entries->IsSymbolicLink() ? CopySymbolicLink(source, target) : CopyFile(source, target);
      success = copied && success;
    }
  } while (entries->Next());
  return success;
}

} // namespace talk_base
