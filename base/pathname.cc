#include "base/pathname.h"

#include <cctype>
#include <cstring>

namespace talk_base {

namespace {

bool HasFolderDelimiter(const std::string &text) {
  return text.find_first_of("/\\") != std::string::npos;
}

size_t LastFolderDelimiter(const std::string &text, size_t before) {
  return text.find_last_of("/\\", before);
}

} // namespace

Pathname::Pathname(const std::string &folder, const std::string &filename) {
  SetFolder(folder);
  SetFilename(filename);
}

void Pathname::SetPathname(const std::string &pathname) {
  size_t separator = LastFolderDelimiter(pathname, std::string::npos);
  if (separator == std::string::npos) {
    folder_.clear();
    SetFilename(pathname);
  } else {
    folder_ = pathname.substr(0, separator + 1);
    SetFilename(pathname.substr(separator + 1));
  }
}

std::string Pathname::pathname() const {
  if (empty())
    return std::string(".") + folder_delimiter_;
  return folder_ + basename_ + extension_;
}

void Pathname::AddDelimiterIfMissing() {
  if (!folder_.empty() && !IsFolderDelimiter(folder_.back()))
    folder_ += folder_delimiter_;
}

void Pathname::SetFolder(const std::string &folder) {
  folder_ = folder;
  AddDelimiterIfMissing();
}

void Pathname::AppendFolder(const std::string &folder) {
  folder_ += folder;
  AddDelimiterIfMissing();
}

std::string Pathname::parent_folder() const {
  if (folder_.size() <= 1)
    return std::string();
  size_t separator = LastFolderDelimiter(folder_, folder_.size() - 2);
  if (separator == std::string::npos)
    return std::string();
  return folder_.substr(0, separator + 1);
}

bool Pathname::SetFilename(const std::string &filename) {
  size_t dot = filename.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    extension_.clear();
    return SetBasename(filename);
  }
  // The base name is checked first so that a refused name changes neither part.
  std::string basename = filename.substr(0, dot);
  if (HasFolderDelimiter(basename) || !SetExtension(filename.substr(dot)))
    return false;
  basename_ = basename;
  return true;
}

bool Pathname::SetBasename(const std::string &basename) {
  if (HasFolderDelimiter(basename))
    return false;
  basename_ = basename;
  return true;
}

bool Pathname::SetExtension(const std::string &extension) {
  if (HasFolderDelimiter(extension) || extension.find('.', 1) != std::string::npos)
    return false;
  extension_ = extension;
  if (!extension_.empty() && extension_[0] != '.')
    extension_.insert(extension_.begin(), '.');
  return true;
}

bool Pathname::SetFolderDelimiter(char delimiter) {
  if (!IsFolderDelimiter(delimiter))
    return false;
  folder_delimiter_ = delimiter;
  return true;
}

bool Pathname::GetDrive(char *drive, size_t size) const {
  if (drive == nullptr || size < 4 || folder_.size() <= 2)
    return false;
  std::memcpy(drive, folder_.data(), 3);
  drive[3] = '\0';
  return std::isalpha(static_cast<unsigned char>(drive[0])) && drive[1] == ':' && drive[2] == '\\';
}

void Pathname::clear() {
  folder_.clear();
  basename_.clear();
  extension_.clear();
}

} // namespace talk_base
