// The calls that a session's ISimpleAudioVolume and an endpoint's IAudioEndpointVolume share, on
// a target with Volume/SetVolume and Mute/SetMute: a level from 0 to 1, results through non-null
// pointers. Any thread, as the target allows.
#ifndef PLATFORM_CORE_AUDIO_VOLUME_CONTROL_H_
#define PLATFORM_CORE_AUDIO_VOLUME_CONTROL_H_

#include <memory>
#include <utility>

#include "platform/com/com_base.h"

namespace core_audio {

template <class Target> class VolumeControl {
public:
  explicit VolumeControl(std::shared_ptr<Target> target) : target_(std::move(target)) {}

  HRESULT SetLevel(float level) const {
    if (level < 0.0f || level > 1.0f)
      return E_INVALIDARG;
    target_->SetVolume(level);
    return S_OK;
  }
  HRESULT GetLevel(float *level) const {
    if (!level)
      return E_POINTER;
    *level = target_->Volume();
    return S_OK;
  }
  HRESULT SetMute(bool mute) const {
    target_->SetMute(mute);
    return S_OK;
  }
  HRESULT GetMute(bool *mute) const {
    if (!mute)
      return E_POINTER;
    *mute = target_->Mute();
    return S_OK;
  }

private:
  const std::shared_ptr<Target> target_;
};

} // namespace core_audio

#endif // PLATFORM_CORE_AUDIO_VOLUME_CONTROL_H_
