// The volume, mute and grouping of one audio session on one endpoint, shared by every client and
// volume object of that session in the process. Any thread; an internal lock guards the values.
#ifndef PLATFORM_CORE_AUDIO_AUDIO_SESSION_H_
#define PLATFORM_CORE_AUDIO_AUDIO_SESSION_H_

#include <memory>
#include <mutex>
#include <string>

#include "platform/core_audio/audio_client_api.h"

namespace core_audio {

class AudioSession {
public:
  // The session `id` of the endpoint `endpoint_id`, made on first use.
  static std::shared_ptr<AudioSession> For(const std::wstring &endpoint_id, const GUID &id);

  void SetVolume(float volume);
  float Volume() const;
  void SetMute(bool mute);
  bool Mute() const;
  void SetGrouping(const GUID &grouping);
  GUID Grouping() const;
  // The factor the session's volume and mute put on its samples.
  float Gain() const;

  // The session objects an endpoint hands out.
  static IAudioSessionManager *CreateManager(const std::wstring &endpoint_id);

private:
  mutable std::mutex lock_;
  float volume_ = 1.0f;
  bool mute_ = false;
  GUID grouping_ = GUID_NULL;
};

} // namespace core_audio

#endif // PLATFORM_CORE_AUDIO_AUDIO_SESSION_H_
