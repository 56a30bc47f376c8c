#include "platform/core_audio/audio_session.h"

#include <cstring>
#include <map>

#include "platform/core_audio/volume_control.h"

namespace core_audio {

namespace {

struct SessionKey {
  std::wstring endpoint_id;
  GUID id;
  bool operator<(const SessionKey &other) const {
    if (endpoint_id != other.endpoint_id)
      return endpoint_id < other.endpoint_id;
    return std::memcmp(&id, &other.id, sizeof id) < 0;
  }
};

class SimpleVolume : public ComObject<ISimpleAudioVolume> {
public:
  explicit SimpleVolume(std::shared_ptr<AudioSession> session) : volume_(std::move(session)) {}
  HRESULT SetMasterVolume(float level, const GUID *) override { return volume_.SetLevel(level); }
  HRESULT GetMasterVolume(float *level) override { return volume_.GetLevel(level); }
  HRESULT SetMute(bool mute, const GUID *) override { return volume_.SetMute(mute); }
  HRESULT GetMute(bool *mute) override { return volume_.GetMute(mute); }

private:
  const VolumeControl<AudioSession> volume_;
};

class SessionControl : public ComObject<IAudioSessionControl> {
public:
  explicit SessionControl(std::shared_ptr<AudioSession> session) : session_(std::move(session)) {}
  HRESULT GetGroupingParam(GUID *grouping) override {
    if (!grouping)
      return E_POINTER;
    *grouping = session_->Grouping();
    return S_OK;
  }
  HRESULT SetGroupingParam(const GUID &grouping, const GUID *) override {
    session_->SetGrouping(grouping);
    return S_OK;
  }

private:
  const std::shared_ptr<AudioSession> session_;
};

class SessionManager : public ComObject<IAudioSessionManager> {
public:
  explicit SessionManager(std::wstring endpoint_id) : endpoint_id_(std::move(endpoint_id)) {}
  HRESULT GetAudioSessionControl(const GUID *session, uint32_t,
                                 IAudioSessionControl **out) override {
    if (!out)
      return E_POINTER;
    *out = new SessionControl(AudioSession::For(endpoint_id_, session ? *session : GUID_NULL));
    return S_OK;
  }
  HRESULT GetSimpleAudioVolume(const GUID *session, bool, ISimpleAudioVolume **out) override {
    if (!out)
      return E_POINTER;
    *out = new SimpleVolume(AudioSession::For(endpoint_id_, session ? *session : GUID_NULL));
    return S_OK;
  }

private:
  const std::wstring endpoint_id_;
};

} // namespace

std::shared_ptr<AudioSession> AudioSession::For(const std::wstring &endpoint_id, const GUID &id) {
  static std::mutex sessions_lock;
  static std::map<SessionKey, std::shared_ptr<AudioSession>> sessions;
  std::lock_guard<std::mutex> hold(sessions_lock);
  std::shared_ptr<AudioSession> &session = sessions[SessionKey{endpoint_id, id}];
  if (!session)
    session = std::make_shared<AudioSession>();
  return session;
}

IAudioSessionManager *AudioSession::CreateManager(const std::wstring &endpoint_id) {
  return new SessionManager(endpoint_id);
}

void AudioSession::SetVolume(float volume) {
  std::lock_guard<std::mutex> hold(lock_);
  volume_ = volume;
}

float AudioSession::Volume() const {
  std::lock_guard<std::mutex> hold(lock_);
  return volume_;
}

void AudioSession::SetMute(bool mute) {
  std::lock_guard<std::mutex> hold(lock_);
  mute_ = mute;
}

bool AudioSession::Mute() const {
  std::lock_guard<std::mutex> hold(lock_);
  return mute_;
}

void AudioSession::SetGrouping(const GUID &grouping) {
  std::lock_guard<std::mutex> hold(lock_);
  grouping_ = grouping;
}

GUID AudioSession::Grouping() const {
  std::lock_guard<std::mutex> hold(lock_);
  return grouping_;
}

float AudioSession::Gain() const {
  std::lock_guard<std::mutex> hold(lock_);
  return mute_ ? 0.0f : volume_;
}

} // namespace core_audio
