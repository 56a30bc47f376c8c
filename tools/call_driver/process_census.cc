/*
 * Lists a process's task and fd folders under /proc; one directory walk serves both the counts and
 * the collecting of thread ids, as the callable passed in decides what each entry adds.
 */
#include "tools/call_driver/process_census.h"

#include <dirent.h>
#include <unistd.h>

#include <set>
#include <string>

namespace call_driver {
namespace {

// The entries of a /proc folder that `count` takes, or -1 when it cannot be read.
template <class Count> int CountEntries(const std::string &folder, Count count) {
  DIR *entries = opendir(folder.c_str());
  if (!entries)
    return -1;
  int counted = 0;
  while (const dirent *entry = readdir(entries)) {
    if (entry->d_name[0] != '.')
      counted += count(folder + entry->d_name);
  }
  closedir(entries);
  return counted;
}

// A socket's link reads like "socket:[123]"; a descriptor closed since the listing fails readlink
// and is not counted.
bool IsSocket(const std::string &fd_path) {
  char target[64] = {};
  const ssize_t length = readlink(fd_path.c_str(), target, sizeof(target) - 1);
  return length > 0 && std::string(target, static_cast<size_t>(length)).rfind("socket:", 0) == 0;
}

} // namespace

ProcessCensus ReadProcessCensus(pid_t pid) {
  const std::string root = "/proc/" + std::to_string(pid) + "/";
  ProcessCensus census;
  census.threads = CountEntries(root + "task/", [](const std::string &) { return true; });
  census.sockets = CountEntries(root + "fd/", IsSocket);
  // One unreadable folder voids both counts, so no result mixes a real count with a -1.
  if (census.threads < 0 || census.sockets < 0)
    return ProcessCensus();
  return census;
}

std::set<pid_t> ReadThreadIds(pid_t pid) {
  std::set<pid_t> ids;
  CountEntries("/proc/" + std::to_string(pid) + "/task/", [&ids](const std::string &path) {
    // The path "/proc/7/task/12" yields 12.
    ids.insert(static_cast<pid_t>(std::stol(path.substr(path.rfind('/') + 1))));
    return true;
  });
  return ids;
}

} // namespace call_driver
