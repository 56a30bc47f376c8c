// A real server program started for a test on 127.0.0.1 with a free port, ready once its port
// accepts connections, stopped (and reaped) in the destructor. Test thread only.
#ifndef TESTING_SERVER_PROCESS_H_
#define TESTING_SERVER_PROCESS_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace talk_base {

class ServerProcess {
public:
  ServerProcess() = default;
  ServerProcess(const ServerProcess &) = delete;
  ServerProcess &operator=(const ServerProcess &) = delete;
  ~ServerProcess();

  // A port on 127.0.0.1 that nothing listens on right now.
  static int FreePort();
  // True when the program exists (an absolute path, or a name found on PATH).
  static bool Exists(const std::string &program);

  // Runs a program to its end (output appended to `log_path`); false unless it exits with 0
  // within a few seconds (it is killed then).
  static bool Run(const std::vector<std::string> &argv, const std::string &log_path);

  // Starts the program (output to `log_path`) and waits until `port` accepts connections.
  bool Start(const std::vector<std::string> &argv, int port, const std::string &log_path);
  void Stop();
  bool running() const { return pid_ > 0; }

private:
  // Forks and execs `argv` with its output going to `log_path`; -1 on failure.
  static pid_t Spawn(const std::vector<std::string> &argv, const std::string &log_path,
                     int log_flags);
  // Waits for the child to end, killing it after `timeout_ms`; its wait status.
  static int Reap(pid_t pid, int timeout_ms);

  pid_t pid_ = -1;
};

} // namespace talk_base

#endif // TESTING_SERVER_PROCESS_H_
