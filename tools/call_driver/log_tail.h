// The last lines of a log file, to show why a process failed. Any thread.
#ifndef TOOLS_CALL_DRIVER_LOG_TAIL_H_
#define TOOLS_CALL_DRIVER_LOG_TAIL_H_

#include <cstddef>
#include <string>
#include <vector>

namespace call_driver {

// Up to `count` last lines of the file at `path`, oldest first, without their line ends; none
// when it cannot be read. Only the file's last 64 KiB are read.
std::vector<std::string> LogTail(const std::string &path, size_t count);

} // namespace call_driver

#endif // TOOLS_CALL_DRIVER_LOG_TAIL_H_
