/*
 * Opening at the end gives the file's size, from which it steps back at most 64 KiB, splits the
 * rest into lines and keeps a sliding window of the last ones.
 */
#include "tools/call_driver/log_tail.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <sstream>

namespace call_driver {

std::vector<std::string> LogTail(const std::string &path, size_t count) {
  constexpr std::streamoff kReadAtMost = 64 * 1024;
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file || count == 0)
    return {};
  const std::streamoff size = file.tellg();
  const std::streamoff start = std::max<std::streamoff>(0, size - kReadAtMost);
  file.seekg(start);
  std::stringstream text;
  text << file.rdbuf();
  std::istringstream lines(text.str());
  std::deque<std::string> tail;
  std::string line;
  // A read that starts within a line drops that line's part.
  if (start > 0)
    std::getline(lines, line);
  while (std::getline(lines, line)) {
    tail.push_back(line);
    // With count 2 and lines a, b, c, the third push drops a.
    if (tail.size() > count)
      tail.pop_front();
  }
  return {tail.begin(), tail.end()};
}

} // namespace call_driver
