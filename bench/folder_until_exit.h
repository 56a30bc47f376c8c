// A fresh temporary folder for a benchmark's streams and the peers' outputs, kept until the
// process ends (later runs read what the first one wrote) and removed then.
#ifndef BENCH_FOLDER_UNTIL_EXIT_H_
#define BENCH_FOLDER_UNTIL_EXIT_H_

#include <deque>
#include <string>

#include "testing/temp_folder.h"

// The folder's path without a trailing "/"; empty when it could not be made.
inline std::string FolderUntilExit() {
  static std::deque<talk_base::TempFolder> folders;
  folders.emplace_back();
  std::string path = folders.back().path();
  if (!path.empty())
    path.pop_back();
  return path;
}

#endif // BENCH_FOLDER_UNTIL_EXIT_H_
