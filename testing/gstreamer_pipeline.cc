#include "testing/gstreamer_pipeline.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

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
  for (int waited = 0; pid_ > 0 && waited < timeout_ms; waited += 20) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = 0;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return status_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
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
  for (int waited = 0; waited < 10000; waited += 20) {
    std::ifstream table("/proc/net/udp");
    const std::string text((std::istreambuf_iterator<char>(table)),
                           std::istreambuf_iterator<char>());
    if (text.find(wanted) != std::string::npos)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

} // namespace talk_base
