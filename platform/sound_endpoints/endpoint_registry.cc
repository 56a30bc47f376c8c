/*
 * Keeps the process-wide list of sound endpoints, filled from the ALSA cards and from a text
 * description in the environment. Both sources build an EndpointConfig, have
 * VirtualEndpoint::Create turn it into an endpoint, and pass that to Add, which refuses duplicate
 * ids. Later card changes go through SyncSoundCards. The list and the listeners share lock_, which
 * is released before listeners run or an endpoint is stopped.
 */
#include "platform/sound_endpoints/endpoint_registry.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/sound_endpoints/sound_card_watcher.h"

namespace sound_endpoints {
namespace {

// Marks endpoints that came from a card, so that SyncSoundCards can leave the others alone.
constexpr const char *kSoundCardPrefix = "alsa:";

// A card's PCM plays and records under one name: the id tells the directions apart.
std::string SoundCardId(const AlsaDevice &device) {
  // For example, "alsa:capture:plughw:CARD=PCH,DEV=0" for the recording side of that device.
  return kSoundCardPrefix + std::string(device.capture ? "capture:" : "playback:") +
         device.pcm_name;
}

// The whole text must be a number: "48000" passes, while "48k" and an empty text fail.
bool ParseNumber(const std::string &text, double *value) {
  if (text.empty())
    return false;
  char *end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

// Empty parts in the middle are kept but one after a final separator is not: "a;;b;" gives "a", ""
// and "b".
std::vector<std::string> Split(const std::string &text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, separator))
    parts.push_back(part);
  return parts;
}

// One entry of a description; false with `error` set when a field is not understood.
bool ParseEntry(const std::string &entry, EndpointConfig *config, std::string *error) {
  std::vector<std::string> fields = Split(entry, ',');
  if (fields.empty() || (fields[0] != "capture" && fields[0] != "render")) {
    *error = "entry \"" + entry + "\" starts with neither capture nor render";
    return false;
  }
  config->kind = fields[0] == "capture" ? EndpointKind::kCapture : EndpointKind::kRender;
  // A rate waits here for an optional channels field. "rate=48000,rate=44100,channels=1" gives
  // 48000 Hz with 2 channels, then 44100 Hz with 1; 0 means that no rate is waiting.
  int pending_rate = 0;
  for (size_t i = 1; i < fields.size(); ++i) {
    size_t equals = fields[i].find('=');
    std::string key = fields[i].substr(0, equals);
    // A field without "=" has an empty value, which id, name and file accept and the other keys
    // reject.
    std::string value = equals == std::string::npos ? "" : fields[i].substr(equals + 1);
    double number = 0;
    bool numeric = ParseNumber(value, &number);
    if (key == "id") {
      config->id = value;
    } else if (key == "name") {
      config->friendly_name = value;
    } else if (key == "file") {
      config->file = value;
    } else if (key == "clock" && !value.empty()) {
      config->clock_file = value;
    } else if (key == "clicks" && numeric && number >= 10 && number <= 60000) {
      config->click_ms = int(number);
    } else if (key == "alsa" && !value.empty()) {
      config->alsa_pcm = value;
    } else if (key == "mixer" &&
               (value == "plain" || value == "source" || value == "mux" || value == "headphones")) {
      config->mixer_layout = value;
    } else if (key == "position_bits" && numeric && number >= 16 && number <= 32) {
      config->position_bits = int(number);
    } else if (key == "tone" && numeric && number > 0) {
      config->tone_hz = number;
    } else if (key == "echo_of" && !value.empty()) {
      config->echo_of = value;
    } else if (key == "echo_delay_ms" && numeric && number >= 0 && number <= 1000) {
      config->echo_delay_ms = int(number);
    } else if (key == "echo_gain" && numeric && number >= 0 && number <= 1) {
      config->echo_gain = number;
    } else if (key == "amplitude" && numeric && number >= 0 && number <= 32767) {
      config->tone_amplitude = int(number);
    } else if (key == "rate" && numeric && number > 0 && number <= 192000) {
      if (pending_rate)
        config->formats.push_back(EndpointFormat{pending_rate, 2});
      pending_rate = int(number);
    } else if (key == "channels" && numeric && (number == 1 || number == 2) && pending_rate) {
      // Clearing the rate makes a second channels field in a row an error, as is one with no rate
      // before it.
      config->formats.push_back(EndpointFormat{pending_rate, int(number)});
      pending_rate = 0;
    } else {
      *error = "entry \"" + entry + "\" has a bad field \"" + fields[i] + "\"";
      return false;
    }
  }
  // The last rate had no later field to complete it, so it gets its 2 channels here.
  if (pending_rate)
    config->formats.push_back(EndpointFormat{pending_rate, 2});
  if (config->friendly_name.empty())
    config->friendly_name = config->id;
  return true;
}

// An unset variable leaves the cards on, as does a value other than "off" or "0".
bool SwitchedOff(const char *value) {
  return value && (std::string(value) == "off" || std::string(value) == "0");
}

} // namespace

EndpointRegistry &EndpointRegistry::Instance() {
  // A function-local static is initialised once even when several threads arrive together. Cards
  // are added before described endpoints, so they come first in the list and Default prefers them.
  static EndpointRegistry *registry = [] {
    auto *created = new EndpointRegistry;
    if (!SwitchedOff(std::getenv(kCardsVariable))) {
      created->AddSoundCards(ListAlsaDevices());
      // Lives as long as the process, as the list does.
      static SoundCardWatcher *watcher = new SoundCardWatcher(created);
      watcher->Start();
    }
    if (const char *description = std::getenv(kDevicesVariable)) {
      std::vector<std::string> errors;
      created->AddFromDescription(description, &errors);
    }
    return created;
  }();
  return *registry;
}

// A device that can't be turned into an endpoint, or whose id is already listed, is skipped
// without a report. The result counts the ones really added.
int EndpointRegistry::AddSoundCards(const std::vector<AlsaDevice> &devices) {
  int added = 0;
  for (const AlsaDevice &device : devices) {
    EndpointConfig config;
    config.kind = device.capture ? EndpointKind::kCapture : EndpointKind::kRender;
    config.id = SoundCardId(device);
    config.friendly_name = device.friendly_name;
    config.alsa_pcm = device.pcm_name;
    std::string error;
    std::shared_ptr<VirtualEndpoint> endpoint(VirtualEndpoint::Create(config, &error));
    if (endpoint && Add(endpoint))
      ++added;
  }
  return added;
}

// Brings the card endpoints in line with a fresh device list, leaving surviving ones in place so
// that their streams go on.
void EndpointRegistry::SyncSoundCards(const std::vector<AlsaDevice> &devices) {
  std::vector<std::string> gone;
  {
    // Ids are only collected under the lock: Remove takes the same non-recursive mutex, and
    // erasing would upset this loop.
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto &endpoint : endpoints_) {
      if (endpoint->id().compare(0, std::strlen(kSoundCardPrefix), kSoundCardPrefix) != 0)
        continue;
      bool listed = false;
      for (const AlsaDevice &device : devices)
        listed |= endpoint->id() == SoundCardId(device);
      if (!listed)
        gone.push_back(endpoint->id());
    }
  }
  for (const std::string &id : gone)
    Remove(id);
  // Passing the full list is enough, because Add turns away the ids that survived.
  AddSoundCards(devices);
}

// A bad entry adds its message to errors and does not stop the ones after it.
int EndpointRegistry::AddFromDescription(const std::string &description,
                                         std::vector<std::string> *errors) {
  int added = 0;
  for (const std::string &entry : Split(description, ';')) {
    if (entry.empty())
      continue;
    EndpointConfig config;
    std::string error;
    std::shared_ptr<VirtualEndpoint> endpoint;
    // When parsing fails, the endpoint stays null and the error already holds the reason.
    if (ParseEntry(entry, &config, &error))
      endpoint.reset(VirtualEndpoint::Create(config, &error));
    if (endpoint && !Add(endpoint))
      error = "endpoint id " + config.id + " is listed twice";
    else if (endpoint)
      ++added;
    if (!error.empty())
      errors->push_back(error);
  }
  return added;
}

// The duplicate check and the insertion share one lock, so two threads can't both add the same id.
bool EndpointRegistry::Add(std::shared_ptr<VirtualEndpoint> endpoint) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto &listed : endpoints_) {
      if (listed->id() == endpoint->id())
        return false;
    }
    for (const auto &listed : endpoints_) {
      // The echo source is looked up just once, so the render endpoint must be listed before the
      // endpoint that echoes it. A description therefore names the speaker first.
      if (listed->kind() == EndpointKind::kRender && listed->id() == endpoint->echo_of())
        endpoint->HearEchoOf(listed->PlayedHistory());
    }
    endpoints_.push_back(std::move(endpoint));
  }
  // Outside the lock, since a listener may well query the registry from its callback.
  NotifyChanged();
  return true;
}

bool EndpointRegistry::Remove(const std::string &id) {
  std::shared_ptr<VirtualEndpoint> removed;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = endpoints_.begin(); it != endpoints_.end(); ++it) {
      if ((*it)->id() == id) {
        // This reference keeps the endpoint alive for Stop after the list has let go of it.
        removed = *it;
        endpoints_.erase(it);
        break;
      }
    }
  }
  if (!removed)
    return false;
  // A stream still open on it ends as when a device is unplugged.
  removed->Stop();
  NotifyChanged();
  return true;
}

std::vector<std::shared_ptr<VirtualEndpoint>> EndpointRegistry::Endpoints(EndpointKind kind) const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<std::shared_ptr<VirtualEndpoint>> found;
  for (const auto &endpoint : endpoints_) {
    if (endpoint->kind() == kind)
      found.push_back(endpoint);
  }
  return found;
}

std::shared_ptr<VirtualEndpoint> EndpointRegistry::Find(const std::string &id) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (const auto &endpoint : endpoints_) {
    if (endpoint->id() == id)
      return endpoint;
  }
  return nullptr;
}

// The earliest listed endpoint of that kind, or null when there is none; removing it makes the
// next one the default.
std::shared_ptr<VirtualEndpoint> EndpointRegistry::Default(EndpointKind kind) const {
  std::vector<std::shared_ptr<VirtualEndpoint>> found = Endpoints(kind);
  return found.empty() ? nullptr : found.front();
}

int EndpointRegistry::AddListener(Listener listener) {
  std::lock_guard<std::mutex> hold(lock_);
  int token = next_token_++;
  // Shared ownership lets NotifyChanged call a listener that is removed in the meantime.
  listeners_[token] = std::make_shared<Listener>(std::move(listener));
  return token;
}

// A notification that has already copied the list may still call the listener after this returns.
void EndpointRegistry::RemoveListener(int token) {
  std::lock_guard<std::mutex> hold(lock_);
  listeners_.erase(token);
}

void EndpointRegistry::NotifyChanged() {
  // Calling from a copy lets a listener add or remove listeners without a deadlock or a broken
  // iteration.
  std::vector<std::shared_ptr<Listener>> listeners;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto &entry : listeners_)
      listeners.push_back(entry.second);
  }
  for (const auto &listener : listeners)
    (*listener)();
}

} // namespace sound_endpoints
