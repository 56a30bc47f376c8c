// One Pepper host process of the call demo: its script goes in through standard input, the
// messages its plugin posts to the page come back through a pipe, one JSON line each; its own
// output goes to a log file. Used from one thread.
#ifndef TOOLS_CALL_DRIVER_HOST_PROCESS_H_
#define TOOLS_CALL_DRIVER_HOST_PROCESS_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace call_driver {

class HostProcess {
public:
  HostProcess() = default;
  HostProcess(const HostProcess &) = delete;
  HostProcess &operator=(const HostProcess &) = delete;
  // Ends the input and waits for the process.
  ~HostProcess();

  // Starts `host [--frames DIR] --messages PIPE plugin -` with the driver's environment and
  // `environment` ("NAME=VALUE" each, set over it); false when it cannot be started.
  bool Start(const std::string &host, const std::string &plugin, const std::string &frames_dir,
             const std::string &log_path, const std::vector<std::string> &environment = {});
  // Writes one script line; false once the host no longer reads.
  bool Send(const std::string &line);
  // The host ends its script, and then itself.
  void CloseInput();
  // Asks a running host to end at once (SIGTERM); Wait then reaps it.
  void Terminate();

  // The host's process id while it runs, -1 before it started.
  pid_t pid() const { return pid_; }
  // Readable when the host wrote messages or ended; -1 once its stream ended.
  int messages_fd() const { return messages_fd_; }
  // Appends the complete lines that can be read now; at the end of the stream the fd closes.
  void ReadLines(std::vector<std::string> *lines);
  // The exit status once the process ended (after the stream's end), or -1.
  int Wait();

private:
  pid_t pid_ = -1;
  int input_fd_ = -1;
  int messages_fd_ = -1;
  std::string pending_;
};

} // namespace call_driver

#endif // TOOLS_CALL_DRIVER_HOST_PROCESS_H_
