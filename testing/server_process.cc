#include "testing/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "testing/wait_until.h"

namespace talk_base {
namespace {

constexpr int kStartTimeoutMs = 15000;
constexpr int kStopTimeoutMs = 5000;
constexpr int kRunTimeoutMs = 20000;

sockaddr_in Loopback(int port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0)
    return false;
  sockaddr_in address = Loopback(port);
  const bool ok = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
  close(fd);
  return ok;
}

} // namespace

ServerProcess::~ServerProcess() { Stop(); }

int ServerProcess::FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof(address);
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

bool ServerProcess::Exists(const std::string &program) {
  if (program.find('/') != std::string::npos)
    return access(program.c_str(), X_OK) == 0;
  const char *path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  dirs += ":/usr/sbin:/sbin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos)
      end = dirs.size();
    if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

pid_t ServerProcess::Spawn(const std::vector<std::string> &argv, const std::string &log_path,
                           int log_flags) {
  std::vector<char *> args;
  for (const std::string &arg : argv)
    args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // A test that crashes takes its servers with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | log_flags, 0644);
    if (log >= 0) {
      dup2(log, STDOUT_FILENO);
      dup2(log, STDERR_FILENO);
    }
    setenv("PATH", "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin", 1);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

int ServerProcess::Reap(pid_t pid, int timeout_ms) {
  int status = 0;
  if (!talk_base::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) != 0; }, timeout_ms)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  return status;
}

bool ServerProcess::Run(const std::vector<std::string> &argv, const std::string &log_path) {
  const pid_t pid = Spawn(argv, log_path, O_APPEND);
  if (pid < 0)
    return false;
  const int status = Reap(pid, kRunTimeoutMs);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ServerProcess::Start(const std::vector<std::string> &argv, int port,
                          const std::string &log_path) {
  pid_ = Spawn(argv, log_path, O_TRUNC);
  if (pid_ < 0)
    return false;
  // Polling the port is the readiness check; the child gives no other sign.
  bool ended = false;
  const bool ready = talk_base::WaitUntil(
      [&] {
        if (Accepts(port))
          return true;
        int status;
        ended = waitpid(pid_, &status, WNOHANG) == pid_;
        return ended;
      },
      kStartTimeoutMs);
  if (ended) {
    pid_ = -1;
    return false;
  }
  if (ready)
    return true;
  Stop();
  return false;
}

void ServerProcess::Stop() {
  if (pid_ <= 0)
    return;
  kill(pid_, SIGTERM);
  Reap(pid_, kStopTimeoutMs);
  pid_ = -1;
}

} // namespace talk_base
