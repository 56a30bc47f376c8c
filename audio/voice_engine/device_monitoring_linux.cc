#include "audio/voice_engine/device_monitoring_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <mutex>
#include <new>

#include "base/thread_wrapper.h"
#include "platform/sound_endpoints/endpoint_registry.h"

namespace webrtc {
namespace {

constexpr char kQuit = 'q';
constexpr char kLayerChange = 'c';

} // namespace

struct DeviceMonitoringLinux::LayerLink {
  std::mutex lock;
  int wake_write = -1;
};

DeviceMonitoring *DeviceMonitoring::Create() { return new (std::nothrow) DeviceMonitoringLinux(); }

DeviceMonitoringLinux::DeviceMonitoringLinux(std::vector<std::string> folders)
    : folders_(std::move(folders)) {}

DeviceMonitoringLinux::~DeviceMonitoringLinux() { Stop(); }

bool DeviceMonitoringLinux::Start() {
  owner_.Check(__func__);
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
  if (!watching || pipe2(wake, O_CLOEXEC) != 0) {
    close(inotify);
    return false;
  }
  wake_write_ = wake[1];
  // A burst of changes must not block the thread that made them: extra notes are dropped.
  fcntl(wake_write_, F_SETFL, O_NONBLOCK);
  layer_link_ = std::make_shared<LayerLink>();
  layer_link_->wake_write = wake_write_;
  layer_listener_ = sound_endpoints::EndpointRegistry::Instance().AddListener([link = layer_link_] {
    std::lock_guard<std::mutex> hold(link->lock);
    if (link->wake_write >= 0)
      (void)!write(link->wake_write, &kLayerChange, 1);
  });
  thread_ = std::thread([this, inotify, wake_read = wake[0]] { Run(inotify, wake_read); });
  return true;
}

int DeviceMonitoringLinux::Stop() {
  owner_.Check(__func__);
  if (!thread_.joinable())
    return 0;
  sound_endpoints::EndpointRegistry::Instance().RemoveListener(layer_listener_);
  {
    std::lock_guard<std::mutex> hold(layer_link_->lock);
    layer_link_->wake_write = -1;
  }
  fcntl(wake_write_, F_SETFL, 0);
  (void)!write(wake_write_, &kQuit, 1);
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
    if (fds[1].revents != 0) {
      char note = kQuit;
      if (read(wake, &note, 1) == 1 && note == kLayerChange) {
        OnDeviceListChanged();
        continue;
      }
      break;
    }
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
