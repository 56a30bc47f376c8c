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

// Calls `visit(entry, name)` for every entry of `folder` but "." and ".."; true when every visit
// succeeded. A folder that cannot be listed counts as empty.
template <typename Visit>
bool VisitEntries(DirectoryIterator *entries, const Pathname &folder, Visit visit) {
  if (!entries->Iterate(folder))
    return true;
  bool success = true;
  do {
    const std::string name = entries->Name();
    if (!IsDotEntry(name))
      success = visit(*entries, name) && success;
  } while (entries->Next());
  return success;
}

} // namespace

DirectoryIterator *FilesystemInterface::IterateDirectory() { return new DirectoryIterator(); }

bool FilesystemInterface::DeleteFolderContents(const Pathname &folder) {
  std::unique_ptr<DirectoryIterator> entries(IterateDirectory());
  if (!entries)
    return false;
  return VisitEntries(entries.get(), folder,
                      [&](const DirectoryIterator &entry, const std::string &name) {
                        if (entry.IsDirectory()) {
                          Pathname subfolder(folder);
                          subfolder.AppendFolder(name);
                          return DeleteFolderAndContents(subfolder);
                        }
                        return DeleteFile(Pathname(folder.folder(), name));
                      });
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
  return VisitEntries(
      entries.get(), old_path, [&](const DirectoryIterator &entry, const std::string &name) {
        if (entry.IsDirectory()) {
          Pathname source(old_path);
          source.AppendFolder(name);
          Pathname target(new_path);
          target.AppendFolder(name);
          return CopyFolder(source, target);
        }
        Pathname source(old_path.folder(), name);
        Pathname target(new_path.folder(), name);
        return entry.IsSymbolicLink() ? CopySymbolicLink(source, target) : CopyFile(source, target);
      });
}

} // namespace talk_base
