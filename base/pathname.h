// A file-system path kept as folder, base name and extension. A plain value; any thread.
#ifndef BASE_PATHNAME_H_
#define BASE_PATHNAME_H_

#include <cstddef>
#include <string>

namespace talk_base {

class Pathname {
public:
  // Both separators are recognised in texts; the delimiter is what this type appends itself.
  static bool IsFolderDelimiter(char c) { return c == '/' || c == '\\'; }
  static constexpr char kDefaultFolderDelimiter = '/';

  Pathname() = default;
  // The folder, with the delimiter added when it lacks one, then the file name.
  Pathname(const std::string &folder, const std::string &filename);
  explicit Pathname(const std::string &pathname) { SetPathname(pathname); }

  // Splits at the last separator: the folder up to and including it, the file name after it.
  void SetPathname(const std::string &pathname);
  // folder + base name + extension; "." and the delimiter when all are empty.
  std::string pathname() const;

  void SetFolder(const std::string &folder);
  void AppendFolder(const std::string &folder);
  const std::string &folder() const { return folder_; }
  // The folder up to and including the separator before its last one; empty when there is
  // none or the folder has at most one character.
  std::string parent_folder() const;

  // Splits at the last "." (not a leading one) into base name and extension. False when
  // either part is refused; a refused extension leaves the base name unchanged.
  bool SetFilename(const std::string &filename);
  std::string filename() const { return basename_ + extension_; }
  // Refuses a text holding a separator.
  bool SetBasename(const std::string &basename);
  const std::string &basename() const { return basename_; }
  // Refuses a separator or a "." after the first character; adds the leading "." when missing.
  bool SetExtension(const std::string &extension);
  const std::string &extension() const { return extension_; }

  char folder_delimiter() const { return folder_delimiter_; }
  // Only "/" or "\\"; anything else is refused.
  bool SetFolderDelimiter(char delimiter);

  // True when base name and extension are empty.
  bool IsFolder() const { return basename_.empty() && extension_.empty(); }
  // With `size` ≥ 4 and a folder of more than two characters, copies the first three and a
  // terminator into `drive`; true when they are a letter, ":" and "\\".
  bool GetDrive(char *drive, size_t size) const;

  void clear();
  bool empty() const { return folder_.empty() && basename_.empty() && extension_.empty(); }

  bool operator==(const Pathname &other) const { return pathname() == other.pathname(); }
  bool operator!=(const Pathname &other) const { return !(*this == other); }

private:
  void AddDelimiterIfMissing();

  std::string folder_;
  std::string basename_;
  std::string extension_;
  char folder_delimiter_ = kDefaultFolderDelimiter;
};

} // namespace talk_base

#endif // BASE_PATHNAME_H_
