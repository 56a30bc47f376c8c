/*
 * Runs Xvfb as a child process that reports its display number through a pipe. Start blocks until
 * that line arrives, the pipe closes or the deadline passes; Stop ends and reaps the child and
 * resets the state, so it may be called repeatedly and Start can follow it.
 */
#include "testing/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "testing/server_process.h"
#include "testing/wait_until.h"

namespace talk_base {

bool XvfbServer::Available() { return ServerProcess::Exists("Xvfb"); }

XvfbServer::~XvfbServer() { Stop(); }

bool XvfbServer::Start(int width, int height) {
  Stop();
  int report[2];
  if (pipe(report) != 0)
    return false;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string fd = std::to_string(report[1]);
  pid_ = fork();
  if (pid_ == 0) {
    close(report[0]);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
      dup2(null_fd, 1);
      dup2(null_fd, 2);
    }
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-noreset", static_cast<char *>(nullptr));
    _exit(127);
  }
  // With the parent's copy of the write end open, a child that died would never show as end of
  // file.
  close(report[1]);
  if (pid_ < 0) {
    close(report[0]);
    return false;
  }
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd entry{report[0], POLLIN, 0};
    if (poll(&entry, 1, 100) <= 0)
      continue;
    char c = 0;
    if (read(report[0], &c, 1) != 1)
      break;
    if (c == '\n')
      break;
    number.push_back(c);
  }
  close(report[0]);
  if (number.empty()) {
    Stop();
    return false;
  }
  display_ = ":" + number;
  return true;
}

void XvfbServer::Stop() {
  // The check matters: kill with -1 would signal every process the user may signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    talk_base::WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) != 0; }, 2000);
    // A child already reaped by the wait gives -1 here, not 0, so SIGKILL goes only to one still
    // running.
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  pid_ = -1;
  display_.clear();
}

} // namespace talk_base
