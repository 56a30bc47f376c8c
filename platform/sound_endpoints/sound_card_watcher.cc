#include "platform/sound_endpoints/sound_card_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace sound_endpoints {

SoundCardWatcher::SoundCardWatcher(EndpointRegistry *registry, std::string folder, Lister lister)
    : registry_(registry), folder_(std::move(folder)), lister_(std::move(lister)) {}

SoundCardWatcher::~SoundCardWatcher() { Stop(); }

bool SoundCardWatcher::Start() {
  if (thread_.joinable())
    return false;
  int inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (inotify < 0)
    return false;
  int quit[2];
  if (inotify_add_watch(inotify, folder_.c_str(),
                        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) < 0 ||
      pipe2(quit, O_CLOEXEC) != 0) {
    close(inotify);
    return false;
  }
  quit_write_ = quit[1];
  thread_ = std::thread([this, inotify, quit_read = quit[0]] { Run(inotify, quit_read); });
  return true;
}

void SoundCardWatcher::Stop() {
  if (!thread_.joinable())
    return;
  (void)!write(quit_write_, "q", 1);
  thread_.join();
  close(quit_write_);
  quit_write_ = -1;
}

void SoundCardWatcher::Run(int inotify, int quit) {
  for (;;) {
    pollfd fds[2] = {{inotify, POLLIN, 0}, {quit, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0)
      continue;
    if (fds[1].revents != 0 || (fds[0].revents & POLLIN) == 0)
      break;
    alignas(inotify_event) char events[4096];
    while (read(inotify, events, sizeof events) > 0) {
    }
    // A card's nodes come in a burst; one new listing covers them all.
    registry_->SyncSoundCards(lister_());
  }
  close(inotify);
  close(quit);
}

} // namespace sound_endpoints
