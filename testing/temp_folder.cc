#include "testing/temp_folder.h"

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace talk_base {

namespace {

int RemoveEntry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

} // namespace

TempFolder::TempFolder() {
  const char *base = getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/telvo_test_XXXXXX";
  if (mkdtemp(&pattern[0]) != nullptr)
    path_ = pattern + "/";
}

TempFolder::~TempFolder() {
  // FTW_PHYS: links are removed, never followed out of the folder.
  if (!path_.empty() && !kept_)
    nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool TempFolder::WriteFile(const std::string &relative, const std::string &contents) const {
  std::ofstream file(path_ + relative, std::ios::binary);
  file << contents;
  return static_cast<bool>(file);
}

std::string TempFolder::ReadFile(const std::string &relative) const {
  std::ifstream file(path_ + relative, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

} // namespace talk_base
