// Keeps an endpoint list in step with the machine's sound cards: a thread of its own watches the
// sound device folder and, whenever device nodes come or go, lists the cards' devices again and
// adds or removes their endpoints (which tells the list's listeners). Started and stopped by its
// owner's thread.
#ifndef PLATFORM_SOUND_ENDPOINTS_SOUND_CARD_WATCHER_H_
#define PLATFORM_SOUND_ENDPOINTS_SOUND_CARD_WATCHER_H_

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound_endpoints/alsa_pcm.h"
#include "platform/sound_endpoints/endpoint_registry.h"

namespace sound_endpoints {

class SoundCardWatcher {
public:
  using Lister = std::function<std::vector<AlsaDevice>()>;

  SoundCardWatcher(EndpointRegistry *registry, std::string folder = "/dev/snd",
                   Lister lister = ListAlsaDevices);
  ~SoundCardWatcher();
  SoundCardWatcher(const SoundCardWatcher &) = delete;
  SoundCardWatcher &operator=(const SoundCardWatcher &) = delete;

  // False when the folder can't be watched or the thread already runs.
  bool Start();
  void Stop();

private:
  void Run(int inotify, int quit);

  EndpointRegistry *const registry_;
  const std::string folder_;
  const Lister lister_;
  std::thread thread_;
  int quit_write_ = -1;
};

} // namespace sound_endpoints

#endif // PLATFORM_SOUND_ENDPOINTS_SOUND_CARD_WATCHER_H_
