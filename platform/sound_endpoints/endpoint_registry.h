// The list of sound endpoints the platform layer offers, in the order enumeration shows them, and
// the listeners told of every change to it. Any thread; an internal lock guards the list.
// Listeners are called outside the lock, on the thread that made the change.
#ifndef PLATFORM_SOUND_ENDPOINTS_ENDPOINT_REGISTRY_H_
#define PLATFORM_SOUND_ENDPOINTS_ENDPOINT_REGISTRY_H_

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sound_endpoints/alsa_pcm.h"
#include "platform/sound_endpoints/virtual_endpoint.h"

namespace sound_endpoints {

class EndpointRegistry {
public:
  // Variable that lists the virtual endpoints a process starts with.
  static constexpr const char *kDevicesVariable = "TELVO_AUDIO_DEVICES";
  // Variable that keeps the sound cards out of the list ("off" or "0").
  static constexpr const char *kCardsVariable = "TELVO_AUDIO_CARDS";

  using Listener = std::function<void()>;

  EndpointRegistry() = default;
  EndpointRegistry(const EndpointRegistry &) = delete;
  EndpointRegistry &operator=(const EndpointRegistry &) = delete;

  // The process-wide list, loaded on first use: the sound cards' devices, then the endpoints of
  // kDevicesVariable.
  static EndpointRegistry &Instance();

  // Endpoints for real devices, with ids "alsa:capture:" or "alsa:playback:" and the PCM name;
  // answers how many were added.
  int AddSoundCards(const std::vector<AlsaDevice> &devices);
  // Adds the devices not listed yet and removes the sound-card endpoints no longer among them.
  void SyncSoundCards(const std::vector<AlsaDevice> &devices);

  // Endpoints from a description such as
  //   "capture,id=mic,name=Microphone,tone=440,rate=48000,channels=1;render,id=spk,file=out.wav"
  // (keys: id, name, file, alsa, tone, amplitude, rate, channels, mixer, position_bits,
  // echo_of, echo_delay_ms, echo_gain; each rate/channels pair adds a supported format, the first
  // one being the mix format; echo_of names a render endpoint listed before). An entry that
  // cannot be used is skipped and its reason added to `errors`; answers the number of endpoints
  // added.
  int AddFromDescription(const std::string &description, std::vector<std::string> *errors);

  // False when the id is already listed.
  bool Add(std::shared_ptr<VirtualEndpoint> endpoint);
  bool Remove(const std::string &id);
  std::vector<std::shared_ptr<VirtualEndpoint>> Endpoints(EndpointKind kind) const;
  std::shared_ptr<VirtualEndpoint> Find(const std::string &id) const;
  // The first endpoint of the kind, or nullptr.
  std::shared_ptr<VirtualEndpoint> Default(EndpointKind kind) const;

  int AddListener(Listener listener);
  void RemoveListener(int token);

private:
  void NotifyChanged();

  mutable std::mutex lock_;
  std::vector<std::shared_ptr<VirtualEndpoint>> endpoints_;
  std::map<int, std::shared_ptr<Listener>> listeners_;
  int next_token_ = 1;
};

} // namespace sound_endpoints

#endif // PLATFORM_SOUND_ENDPOINTS_ENDPOINT_REGISTRY_H_
