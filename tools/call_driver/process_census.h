// How many threads and sockets a running process holds, and which threads, read from /proc: what
// a long run of calls must not pile up. Plain functions.
#ifndef TOOLS_CALL_DRIVER_PROCESS_CENSUS_H_
#define TOOLS_CALL_DRIVER_PROCESS_CENSUS_H_

#include <sys/types.h>

#include <set>

namespace call_driver {

struct ProcessCensus {
  int threads = -1; // -1: the process cannot be read
  int sockets = -1;
};

ProcessCensus ReadProcessCensus(pid_t pid);

// The ids of the process's threads; empty when it cannot be read.
std::set<pid_t> ReadThreadIds(pid_t pid);

} // namespace call_driver

#endif // TOOLS_CALL_DRIVER_PROCESS_CENSUS_H_
