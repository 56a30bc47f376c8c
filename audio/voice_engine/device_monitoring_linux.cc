#include "audio/voice_engine/device_monitoring_linux.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <new>

#include "base/thread_wrapper.h"

namespace webrtc {

DeviceMonitoring *DeviceMonitoring::Create() { return new (std::nothrow) DeviceMonitoringLinux(); }

DeviceMonitoringLinux::DeviceMonitoringLinux(std::vector<std::string> folders)
    : folders_(std::move(folders)) {}

DeviceMonitoringLinux::~DeviceMonitoringLinux() { Stop(); }

bool DeviceMonitoringLinux::Start() {
  if (thread_.joinable())
    return false;
  const int inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (inotify < 0)
    return false;
  bool watching = false;
  for (const std::string &folder : folders_)
    watching |= inotify_add_watch(inotify, folder.c_str(),
                                  IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) >= 0;
  int wake[2];
  if (!watching || pipe(wake) != 0) {
    close(inotify);
    return false;
  }
  wake_write_ = wake[1];
  thread_ = std::thread([this, inotify, wake_read = wake[0]] { Run(inotify, wake_read); });
  return true;
}

int DeviceMonitoringLinux::Stop() {
  if (!thread_.joinable())
    return 0;
  const char quit = 'q';
  (void)!write(wake_write_, &quit, 1);
  thread_.join();
  close(wake_write_);
  wake_write_ = -1;
  return 0;
}

void DeviceMonitoringLinux::Run(int inotify, int wake) {
  SetThreadNameForDebugger("a.dev.monitor");
  // The observer reads the device lists as soon as monitoring starts.
  OnDeviceListChanged();
  for (;;) {
    pollfd fds[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0)
      continue;
    if (fds[1].revents != 0)
      break;
    if ((fds[0].revents & POLLIN) == 0)
      break;
    // One report per batch of changes: the observer enumerates everything again anyway.
    alignas(inotify_event) char events[4096];
    bool changed = false;
    while (read(inotify, events, sizeof(events)) > 0)
      changed = true;
    if (changed)
      OnDeviceListChanged();
  }
  close(inotify);
  close(wake);
}

} // namespace webrtc
