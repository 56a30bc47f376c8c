/*
 * Carries out file operations through POSIX and Linux system calls and reports failure through
 * return values. IsFile, IsFolder and IsAbsent follow symbolic links, while deleting and moving
 * files looks at the entry itself. Moves first try a rename that refuses an existing target, and
 * fall back to copy and delete when errno says the two paths lie on different file systems. The
 * application folders start from environment variables with fallbacks, and CreateFolder supplies
 * their missing parents.
 */
#include "base/unix_filesystem.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/file_stream.h"

namespace talk_base {

namespace {

// The path text without a trailing delimiter, as rename and rmdir expect a folder's name.
std::string EntryName(const Pathname &path) {
  // "/tmp/x/" becomes "/tmp/x", while the root "/" stays whole. GetAppTempFolder depends on this
  // too: with a trailing slash, lstat would follow a symbolic link instead of describing it.
  std::string text = path.pathname();
  if (text.size() > 1 && Pathname::IsFolderDelimiter(text.back()))
    text.pop_back();
  return text;
}

// A file as the entry itself: a symbolic link is a file, whatever it points to.
bool EntryIsFile(const Pathname &path) {
  struct stat status;
  return !path.IsFolder() && lstat(path.pathname().c_str(), &status) == 0 &&
         !S_ISDIR(status.st_mode);
}

// Renames without replacing an existing target.
int RenameNoReplace(const std::string &old_name, const std::string &new_name) {
  if (renameat2(AT_FDCWD, old_name.c_str(), AT_FDCWD, new_name.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  // MoveFile and MoveFolder compare errno with EXDEV after a failure, so other errors must reach
  // them unchanged.
  if (errno != EINVAL && errno != ENOSYS)
    return -1;
  // A file system without the flag: check, then rename.
  struct stat status;
  if (lstat(new_name.c_str(), &status) == 0) {
    // The code renameat2 gives for an existing target, so both routes fail alike.
    errno = EEXIST;
    return -1;
  }
  return rename(old_name.c_str(), new_name.c_str());
}

bool WriteFully(int fd, const char *data, size_t length) {
  // write may take fewer bytes than offered: if 4096 of 65536 are taken, the loop goes on with
  // 61440. A count of zero is a failure, as retrying it might never end.
  while (length > 0) {
    ssize_t count = write(fd, data, length);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return false;
    data += count;
    length -= static_cast<size_t>(count);
  }
  return true;
}

bool CopyContents(int source, int target) {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    ssize_t count = read(source, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR)
      continue;
    if (count < 0)
      return false;
    // Zero marks the end of the file, so an empty source succeeds without a write.
    if (count == 0)
      return true;
    if (!WriteFully(target, buffer.data(), static_cast<size_t>(count)))
      return false;
  }
}

// An absolute folder from the environment, or empty.
std::string AbsoluteFromEnvironment(const char *name) {
  const char *value = std::getenv(name);
  // A relative value is treated like an unset one, since its meaning would change with the current
  // directory.
  if (value == nullptr || value[0] != '/')
    return std::string();
  return value;
}

std::string HomeFolder() {
  std::string home = AbsoluteFromEnvironment("HOME");
  if (!home.empty())
    return home;
  std::vector<char> buffer(16 * 1024);
  passwd entry;
  passwd *found = nullptr;
  // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested. pw_dir
  // points into buffer and is copied into the returned string before buffer is freed.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/')
    return std::string();
  return found->pw_dir;
}

} // namespace

FileStream *UnixFilesystem::OpenFile(const Pathname &path, const std::string &mode) {
  auto stream = std::make_unique<FileStream>();
  if (!stream->Open(path.pathname(), mode.c_str(), nullptr))
    return nullptr;
  // The caller takes ownership and must delete the stream.
  return stream.release();
}

bool UnixFilesystem::CreatePrivateFile(const Pathname &path) {
  if (path.IsFolder())
    return false;
  // O_EXCL makes an existing entry a failure, even a dangling symbolic link. Giving the mode at
  // creation leaves no moment with wider access.
  int fd = open(path.pathname().c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  close(fd);
  return true;
}

bool UnixFilesystem::DeleteFile(const Pathname &path) {
  return EntryIsFile(path) && unlink(path.pathname().c_str()) == 0;
}

bool UnixFilesystem::DeleteEmptyFolder(const Pathname &folder) {
  return rmdir(EntryName(folder).c_str()) == 0;
}

bool UnixFilesystem::CreateFolder(const Pathname &folder) {
  if (!folder.IsFolder() || folder.folder().empty())
    return false;
  const std::string text = folder.pathname();
  struct stat status;
  if (stat(text.c_str(), &status) == 0)
    return S_ISDIR(status.st_mode);
  // A file in the middle of the path gives ENOTDIR, and nothing is created.
  if (errno != ENOENT)
    return false;
  // mkdir makes one level, so parents come first: for x/y/z/ with x/ present, the recursion stops
  // at x/, then x/y/ and x/y/z/ are made on the way back.
  std::string parent_text = folder.parent_folder();
  if (!parent_text.empty()) {
    Pathname parent;
    parent.SetFolder(parent_text);
    if (!CreateFolder(parent))
      return false;
  }
  if (mkdir(text.c_str(), 0777) == 0)
    return true;
  // Another creator may have won the race.
  return errno == EEXIST && IsFolder(folder);
}

bool UnixFilesystem::MoveFolder(const Pathname &old_path, const Pathname &new_path) {
  if (!IsFolder(old_path))
    return false;
  if (RenameNoReplace(EntryName(old_path), EntryName(new_path)) == 0)
    return true;
  if (errno != EXDEV)
    return false;
  // The source is deleted only once the copy has succeeded, so a failed copy leaves the old folder
  // in place.
  return CopyFolder(old_path, new_path) && DeleteFolderAndContents(old_path);
}

bool UnixFilesystem::MoveFile(const Pathname &old_path, const Pathname &new_path) {
  if (!EntryIsFile(old_path))
    return false;
  if (RenameNoReplace(old_path.pathname(), new_path.pathname()) == 0)
    return true;
  if (errno != EXDEV)
    return false;
  return CopyFile(old_path, new_path) && unlink(old_path.pathname().c_str()) == 0;
}

bool UnixFilesystem::CopyFile(const Pathname &old_path, const Pathname &new_path) {
  int source = open(old_path.pathname().c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0)
    return false;
  struct stat status;
  // open accepts a folder for reading, so the type is checked here. Asking the descriptor ties
  // mode and times to the very file being read.
  if (fstat(source, &status) != 0 || S_ISDIR(status.st_mode)) {
    close(source);
    return false;
  }
  const std::string target_name = new_path.pathname();
  int target =
      open(target_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 0777);
  // An existing target fails here and so never reaches the unlink below, which must remove nothing
  // but a file this call created.
  if (target < 0) {
    close(source);
    return false;
  }
  bool copied = CopyContents(source, target);
  if (copied) {
    // Set after the last write, which would renew the modification time. The result is not used: a
    // copy counts even if its times cannot be set.
    const timespec times[2] = {status.st_atim, status.st_mtim};
    futimens(target, times);
  }
  // close stands first so that it runs after a failed copy too. An error it reports also makes the
  // copy fail.
  copied = close(target) == 0 && copied;
  close(source);
  // A half-written copy is not left behind.
  if (!copied)
    unlink(target_name.c_str());
  return copied;
}

bool UnixFilesystem::IsFolder(const Pathname &path) {
  struct stat status;
  return stat(path.pathname().c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool UnixFilesystem::IsFile(const Pathname &path) {
  struct stat status;
  return stat(path.pathname().c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool UnixFilesystem::IsAbsent(const Pathname &path) {
  struct stat status;
  // Other errors, such as denied access, prove nothing and give false, so a path can be neither
  // file, folder nor absent. A dangling link counts as absent because stat follows it.
  return stat(path.pathname().c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool UnixFilesystem::IsTemporaryPath(const Pathname &path) {
  Pathname temporary;
  if (!GetTemporaryFolder(temporary, false, nullptr))
    return false;
  // The temporary folder's text ends with a delimiter, so "/tmp/x" matches "/tmp/" but "/tmpx"
  // does not.
  return path.pathname().compare(0, temporary.folder().size(), temporary.folder()) == 0;
}

bool UnixFilesystem::GetTemporaryFolder(Pathname &path, bool create, const std::string *append) {
  std::string folder = AbsoluteFromEnvironment("TMPDIR");
  if (folder.empty())
    folder = "/tmp";
  if (!Pathname::IsFolderDelimiter(folder.back()))
    folder += '/';
  // PATH_MAX includes the terminating null, so a text of exactly that length is already too long.
  if (folder.size() >= PATH_MAX)
    return false;
  path.clear();
  path.SetFolder(folder);
  if (append != nullptr)
    path.AppendFolder(*append);
  return !create || CreateFolder(path);
}

std::string UnixFilesystem::TempFilename(const Pathname &folder, const std::string &prefix) {
  if (prefix.find_first_of("/\\") != std::string::npos)
    return std::string();
  std::string name = folder.folder() + prefix + "XXXXXX";
  // mkstemp replaces the six X characters in place and creates the file. The file stays after the
  // close, which keeps the name taken for later calls.
  int fd = mkstemp(&name[0]);
  if (fd < 0)
    return std::string();
  close(fd);
  return name;
}

bool UnixFilesystem::GetFileSize(const Pathname &path, size_t *size) {
  struct stat status;
  if (size == nullptr || stat(path.pathname().c_str(), &status) != 0)
    return false;
  *size = static_cast<size_t>(status.st_size);
  return true;
}

bool UnixFilesystem::GetFileTime(const Pathname &path, FileTimeType which, time_t *time) {
  // The comparison relies on the enumerators running from FTT_CREATED to FTT_ACCESSED, and ensures
  // that one case of the switch below sets *time.
  if (time == nullptr || which < FTT_CREATED || which > FTT_ACCESSED)
    return false;
  struct statx status;
  if (statx(AT_FDCWD, path.pathname().c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
    return false;
  switch (which) {
  case FTT_CREATED:
    *time = (status.stx_mask & STATX_BTIME) ? status.stx_btime.tv_sec : status.stx_ctime.tv_sec;
    break;
  case FTT_MODIFIED:
    *time = status.stx_mtime.tv_sec;
    break;
  case FTT_ACCESSED:
    *time = status.stx_atime.tv_sec;
    break;
  }
  return true;
}

bool UnixFilesystem::GetAppPathname(Pathname *path) {
  std::vector<char> buffer(PATH_MAX);
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long result silently and adds no null, so a full buffer is refused as possibly
  // truncated.
  if (path == nullptr || length <= 0 || static_cast<size_t>(length) >= buffer.size())
    return false;
  path->SetPathname(std::string(buffer.data(), static_cast<size_t>(length)));
  return true;
}

bool UnixFilesystem::GetAppDataFolder(Pathname *path) {
  if (path == nullptr)
    return false;
  std::string folder = AbsoluteFromEnvironment("XDG_DATA_HOME");
  if (folder.empty()) {
    std::string home = HomeFolder();
    if (home.empty())
      return false;
    folder = home + "/.local/share";
  }
  Pathname result;
  result.SetFolder(folder);
  if (!organization_name().empty())
    result.AppendFolder(organization_name());
  if (!application_name().empty())
    result.AppendFolder(application_name());
  if (result.folder().size() >= PATH_MAX)
    return false;
  *path = result;
  // *path is already set when this runs, so it holds the intended folder even if creation fails.
  return CreateFolder(*path);
}

bool UnixFilesystem::GetAppTempFolder(Pathname *path) {
  Pathname application;
  if (path == nullptr || !GetAppPathname(&application))
    return false;
  const std::string name = application.filename();
  if (!GetTemporaryFolder(*path, false, &name))
    return false;
  Pathname parent;
  parent.SetFolder(path->parent_folder());
  if (!CreateFolder(parent))
    return false;
  const std::string text = EntryName(*path);
  // The last level is made here rather than by CreateFolder, which would use mode 0777. EEXIST is
  // accepted because the check below judges an existing entry by type, owner and mode.
  if (mkdir(text.c_str(), 0700) != 0 && errno != EEXIST)
    return false;
  // Another user may have made the folder, or a link in its place, before us.
  struct stat status;
  return lstat(text.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

bool UnixFilesystem::GetDiskFreeSpace(const Pathname &path, int64_t *free_bytes) {
  if (free_bytes == nullptr)
    return false;
  // A bare file name has no folder part, and statvfs fails on an empty path.
  const std::string folder = path.folder().empty() ? std::string(".") : path.folder();
  struct statvfs status;
  if (statvfs(folder.c_str(), &status) != 0)
    return false;
  *free_bytes = static_cast<int64_t>(status.f_bavail) * static_cast<int64_t>(status.f_frsize);
  return true;
}

Pathname UnixFilesystem::GetCurrentDirectory() {
  Pathname current;
  // With a null buffer getcwd allocates the text with malloc, hence free as the deleter. On
  // failure the returned path stays as constructed.
  std::unique_ptr<char, decltype(&std::free)> text(getcwd(nullptr, 0), &std::free);
  if (text)
    current.SetFolder(text.get());
  return current;
}

} // namespace talk_base
