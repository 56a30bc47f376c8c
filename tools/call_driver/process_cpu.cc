#include "tools/call_driver/process_cpu.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace call_driver {
namespace {

std::string ReadText(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fields of a /proc stat line after the command name, which may hold spaces; the first
// is field 3 (the state).
std::vector<std::string> StatFields(const std::string &stat) {
  std::vector<std::string> fields;
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos)
    return fields;
  std::istringstream words(stat.substr(name_end + 1));
  for (std::string word; words >> word;)
    fields.push_back(word);
  return fields;
}

} // namespace

double ProcessCpu::Total() const {
  double total = 0;
  for (const auto &thread : threads_s)
    total += thread.second;
  return total;
}

ProcessCpu ReadProcessCpu(pid_t pid) {
  ProcessCpu cpu;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  const std::string root = "/proc/" + std::to_string(pid) + "/";
  const std::vector<std::string> process = StatFields(ReadText(root + "stat"));
  double uptime = 0;
  std::istringstream(ReadText("/proc/uptime")) >> uptime;
  // Field 22 is the start time in ticks after boot.
  if (process.size() < 20 || ticks <= 0)
    return cpu;
  cpu.lifetime_s = uptime - std::stod(process[19]) / ticks;
  DIR *tasks = opendir((root + "task").c_str());
  if (!tasks)
    return cpu;
  while (const dirent *entry = readdir(tasks)) {
    if (entry->d_name[0] == '.')
      continue;
    const std::string task = root + "task/" + entry->d_name + "/";
    const std::vector<std::string> fields = StatFields(ReadText(task + "stat"));
    std::string name = ReadText(task + "comm");
    if (fields.size() < 13 || name.empty())
      continue;
    name.pop_back(); // the newline
    // The engine's threads carry a mark before their name.
    if (!name.empty() && name[0] == '#')
      name.erase(0, 1);
    // Fields 14 and 15: user and system time in ticks.
    cpu.threads_s[name] += (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
  }
  closedir(tasks);
  return cpu;
}

} // namespace call_driver
