// The one file-system interface of the runtime. The operations hold no lock and keep no state
// after creation: any thread may call them. Every failure answers false, null or empty text.
#ifndef BASE_FILESYSTEM_INTERFACE_H_
#define BASE_FILESYSTEM_INTERFACE_H_

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "base/pathname.h"

namespace talk_base {

class DirectoryIterator;
class FileStream;

enum FileTimeType { FTT_CREATED = 0, FTT_MODIFIED = 1, FTT_ACCESSED = 2 };

class FilesystemInterface {
public:
  FilesystemInterface() = default;
  FilesystemInterface(const FilesystemInterface &) = delete;
  FilesystemInterface &operator=(const FilesystemInterface &) = delete;
  virtual ~FilesystemInterface() = default;

  // A new iterator with no listing open; the caller owns it.
  virtual DirectoryIterator *IterateDirectory();
  // A stream on the path, owned by the caller, or null.
  virtual FileStream *OpenFile(const Pathname &path, const std::string &mode) = 0;
  // Creates a new file that only the current user may read and write; false when it exists.
  virtual bool CreatePrivateFile(const Pathname &path) = 0;
  // False for a folder; a symbolic link is deleted itself, never what it points to.
  virtual bool DeleteFile(const Pathname &path) = 0;
  virtual bool DeleteEmptyFolder(const Pathname &folder) = 0;
  // Deletes every entry of the folder, descending into real folders only: a symbolic link is
  // removed, never followed. False when any deletion failed (the rest are still tried); a
  // folder that cannot be listed counts as empty.
  virtual bool DeleteFolderContents(const Pathname &folder);
  virtual bool DeleteFolderAndContents(const Pathname &folder);
  // Creates the folder and any missing parents; an existing folder counts as created.
  virtual bool CreateFolder(const Pathname &folder) = 0;
  // Across devices, copies and then deletes the old folder.
  virtual bool MoveFolder(const Pathname &old_path, const Pathname &new_path) = 0;
  virtual bool MoveFile(const Pathname &old_path, const Pathname &new_path) = 0;
  // Fails when the target exists.
  virtual bool CopyFile(const Pathname &old_path, const Pathname &new_path) = 0;
  virtual bool IsFolder(const Pathname &path) = 0;
  virtual bool IsFile(const Pathname &path) = 0;
  virtual bool IsAbsent(const Pathname &path) = 0;
  // True when the path lies inside the system's temporary folder.
  virtual bool IsTemporaryPath(const Pathname &path) = 0;
  // The system's temporary folder with `append` (may be null) added as a folder; created when
  // `create` is set.
  virtual bool GetTemporaryFolder(Pathname &path, bool create, const std::string *append) = 0;
  // Creates a new empty file with a unique name in the folder and answers its path.
  virtual std::string TempFilename(const Pathname &folder, const std::string &prefix) = 0;
  virtual bool GetFileSize(const Pathname &path, size_t *size) = 0;
  // Seconds since 1970 of the chosen time; false for an unknown kind.
  virtual bool GetFileTime(const Pathname &path, FileTimeType which, time_t *time) = 0;
  // The running executable, split into folder and file name.
  virtual bool GetAppPathname(Pathname *path) = 0;
  // The application's data folder (organisation and application names as folders), created.
  virtual bool GetAppDataFolder(Pathname *path) = 0;
  // The executable's name as a folder inside the temporary folder, created.
  virtual bool GetAppTempFolder(Pathname *path) = 0;
  // Bytes free for the caller on the file system that holds the path.
  virtual bool GetDiskFreeSpace(const Pathname &path, int64_t *free_bytes) = 0;
  virtual Pathname GetCurrentDirectory() = 0;

  void SetOrganizationName(const std::string &organization) { organization_name_ = organization; }
  const std::string &organization_name() const { return organization_name_; }
  void SetApplicationName(const std::string &application) { application_name_ = application; }
  const std::string &application_name() const { return application_name_; }

protected:
  // Used by MoveFolder across devices: copies files and real folders; a symbolic link is
  // copied as a link, so that nothing outside the folder is read. Fails when a target exists.
  bool CopyFolder(const Pathname &old_path, const Pathname &new_path);

private:
  std::string organization_name_;
  std::string application_name_;
};

} // namespace talk_base

#endif // BASE_FILESYSTEM_INTERFACE_H_
