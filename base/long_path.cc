#include "base/long_path.h"

#include <unistd.h>

#include <climits>
#include <vector>

#include "base/string_utils.h"
#include "base/utf_conversion.h"

namespace {

bool CurrentFolder(std::string *folder) {
  std::vector<char> buffer(PATH_MAX);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) {
    return false;
  }
  *folder = buffer.data();
  return true;
}

// Resolves "." and ".." and empty components of an absolute path without touching the disk.
std::string NormalizeAbsolute(const std::string &path) {
  std::vector<std::string> components;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) {
      end = path.size();
    }
    const std::string component = path.substr(start, end - start);
    if (component == "..") {
      if (!components.empty()) {
        components.pop_back();
      }
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    start = end + 1;
  }
  return "/" + talk_base::JoinStrings(components, '/');
}

} // namespace

bool ToLongWindowsPath(const std::string &utf8, std::wstring *path) {
  if (utf8.empty() || utf8.find('\0') != std::string::npos) {
    return false;
  }
  const std::wstring utf16 = talk_base::ToUtf16(utf8);
  // Only well-formed UTF-8 converts back to the same bytes.
  if (talk_base::ToUtf8(utf16) != utf8) {
    return false;
  }
  std::string absolute = utf8;
  if (absolute[0] != '/') {
    std::string folder;
    if (!CurrentFolder(&folder)) {
      return false;
    }
    absolute = folder + "/" + absolute;
  }
  *path = talk_base::ToUtf16(NormalizeAbsolute(absolute));
  return true;
}
