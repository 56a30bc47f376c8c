// A run of the call driver for tests: the scripts written to a temporary folder, the driver run
// to its end, what it printed kept as JSON lines. Test thread.
#ifndef TOOLS_CALL_DRIVER_DRIVER_RUN_FIXTURE_H_
#define TOOLS_CALL_DRIVER_DRIVER_RUN_FIXTURE_H_

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace call_driver {

struct DriverRun {
  int status = -1;
  std::vector<nlohmann::json> lines; // what the driver printed
  std::string err;
  std::string work; // the work folder, while the run's folder lives

  // The payloads the page of the host (from 1) got, in order.
  std::vector<nlohmann::json> PayloadsOf(int host) const;
};

// `driver [options] host plugin WORK script...` with WORK and the scripts in `folder`.
DriverRun RunDriver(const talk_base::TempFolder &folder, const std::string &driver,
                    const std::string &host, const std::string &plugin,
                    const std::vector<std::string> &scripts, const std::string &options = "");

} // namespace call_driver

#endif // TOOLS_CALL_DRIVER_DRIVER_RUN_FIXTURE_H_
