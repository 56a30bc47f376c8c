#include "testing/gstreamer_pipeline.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "testing/wait_until.h"

namespace talk_base {

std::string GstreamerMissing() {
  if (std::system("command -v gst-launch-1.0 >/dev/null 2>&1") == 0)
    return std::string();
  return "gst-launch-1.0 is missing (Debian package gstreamer1.0-tools)";
}

GstPipeline::GstPipeline(const std::string &pipeline) {
  pid_ = fork();
  if (pid_ == 0) {
    execlp("sh", "sh", "-c", ("exec gst-launch-1.0 -q -e " + pipeline + " >/dev/null").c_str(),
           static_cast<char *>(nullptr));
    _exit(127);
  }
}

GstPipeline::~GstPipeline() { Stop(); }

int GstPipeline::Stop() {
  if (pid_ <= 0)
    return status_;
  kill(pid_, SIGINT);
  return Wait(10000);
}

int GstPipeline::Wait(int timeout_ms) {
  int status = 0;
  if (pid_ > 0 &&
      talk_base::WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout_ms)) {
    pid_ = 0;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
    status_ = -1;
  }
  return status_;
}

bool WaitForUdpPort(uint16_t port) {
  char wanted[16];
  std::snprintf(wanted, sizeof(wanted), ":%04X ", port);
  return talk_base::WaitUntil(
      [&] {
        std::ifstream table("/proc/net/udp");
        const std::string text((std::istreambuf_iterator<char>(table)),
                               std::istreambuf_iterator<char>());
        return text.find(wanted) != std::string::npos;
      },
      10000);
}

} // namespace talk_base
