// The CPU time a running process has used, by thread name, read from /proc. A plain function.
#ifndef TOOLS_CALL_DRIVER_PROCESS_CPU_H_
#define TOOLS_CALL_DRIVER_PROCESS_CPU_H_

#include <sys/types.h>

#include <map>
#include <string>

namespace call_driver {

struct ProcessCpu {
  double lifetime_s = 0;                   // since the process started
  std::map<std::string, double> threads_s; // CPU seconds (user + system) by thread name
  double Total() const;
};

// Empty when the process cannot be read. Threads of one name are added up.
ProcessCpu ReadProcessCpu(pid_t pid);

} // namespace call_driver

#endif // TOOLS_CALL_DRIVER_PROCESS_CPU_H_
