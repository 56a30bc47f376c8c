// The file system of POSIX systems: plain system calls on the UTF-8 path text, with the
// application folders placed where Linux users keep them (XDG base directories under $HOME).
// Holds no mutable state: any thread may call it.
#ifndef BASE_UNIX_FILESYSTEM_H_
#define BASE_UNIX_FILESYSTEM_H_

#include "base/filesystem_interface.h"

namespace talk_base {

class UnixFilesystem : public FilesystemInterface {
public:
  UnixFilesystem() = default;

  FileStream *OpenFile(const Pathname &path, const std::string &mode) override;
  bool CreatePrivateFile(const Pathname &path) override;
  bool DeleteFile(const Pathname &path) override;
  bool DeleteEmptyFolder(const Pathname &folder) override;
  bool CreateFolder(const Pathname &folder) override;
  bool MoveFolder(const Pathname &old_path, const Pathname &new_path) override;
  bool MoveFile(const Pathname &old_path, const Pathname &new_path) override;
  bool CopyFile(const Pathname &old_path, const Pathname &new_path) override;
  bool IsFolder(const Pathname &path) override;
  bool IsFile(const Pathname &path) override;
  bool IsAbsent(const Pathname &path) override;
  bool IsTemporaryPath(const Pathname &path) override;
  // $TMPDIR when it names an absolute folder, else /tmp.
  bool GetTemporaryFolder(Pathname &path, bool create, const std::string *append) override;
  std::string TempFilename(const Pathname &folder, const std::string &prefix) override;
  bool GetFileSize(const Pathname &path, size_t *size) override;
  // The creation time where the file system records one, else the last status change.
  bool GetFileTime(const Pathname &path, FileTimeType which, time_t *time) override;
  bool GetAppPathname(Pathname *path) override;
  // $XDG_DATA_HOME, else $HOME/.local/share, then the organisation and application names.
  bool GetAppDataFolder(Pathname *path) override;
  // The temporary folder is shared by all users here: the folder is made private (0700) and
  // refused unless it is a real folder owned by this user.
  bool GetAppTempFolder(Pathname *path) override;
  bool GetDiskFreeSpace(const Pathname &path, int64_t *free_bytes) override;
  Pathname GetCurrentDirectory() override;
};

} // namespace talk_base

#endif // BASE_UNIX_FILESYSTEM_H_
