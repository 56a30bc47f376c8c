#include "tools/call_driver/driver_run_fixture.h"

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

namespace call_driver {

using nlohmann::json;

std::vector<json> DriverRun::PayloadsOf(int host) const {
  std::vector<json> payloads;
  for (const json &line : lines) {
    if (line.value("host", 0) == host)
      payloads.push_back(line.value("payload", json()));
  }
  return payloads;
}

DriverRun RunDriver(const talk_base::TempFolder &folder, const std::string &driver,
                    const std::string &host, const std::string &plugin,
                    const std::vector<std::string> &scripts, const std::string &options) {
  DriverRun run;
  std::string command =
      driver + " " + options + " " + host + " " + plugin + " " + folder.path() + "work";
  for (size_t i = 0; i < scripts.size(); ++i) {
    const std::string name = "script" + std::to_string(i + 1) + ".txt";
    if (!folder.WriteFile(name, scripts[i])) {
      run.err = "cannot write " + name;
      return run;
    }
    command += " " + folder.path() + name;
  }
  command += " >" + folder.path() + "out.txt 2>" + folder.path() + "err.txt";
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = folder.ReadFile("err.txt");
  run.work = folder.path() + "work/";
  std::istringstream out(folder.ReadFile("out.txt"));
  for (std::string line; std::getline(out, line);)
    run.lines.push_back(json::parse(line, nullptr, false));
  return run;
}

} // namespace call_driver
