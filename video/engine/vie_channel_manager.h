// Owns the video channels (ids 0-15), the shared encoder that sends for all of them and the
// voice engine's lip-sync interface. Called from the call engine's threads; an interface
// operation on an existing channel holds `lock()` shared while it uses the channel.
#ifndef VIDEO_ENGINE_VIE_CHANNEL_MANAGER_H_
#define VIDEO_ENGINE_VIE_CHANNEL_MANAGER_H_

#include <cstdint>
#include <map>
#include <memory>

#include "audio/voice_engine/voe_video_sync.h"
#include "base/critical_section_wrapper.h"
#include "base/rw_lock_wrapper.h"
#include "video/engine/vie_channel.h"
#include "video/engine/vie_encoder.h"

namespace webrtc {

class ViEChannelManager {
public:
  static constexpr int kMaxChannels = 16;

  ViEChannelManager(VideoEngineObserver *owner, talk_base::Thread *network,
                    const ViEEngineParts &parts);
  ~ViEChannelManager();
  ViEChannelManager(const ViEChannelManager &) = delete;
  ViEChannelManager &operator=(const ViEChannelManager &) = delete;

  RWLockWrapper &lock() { return *lock_; }

  // The lowest free id, or -1.
  int32_t CreateChannel(VideoChannelObserver *transport_sink, ViEFrameCallback *render_callback);
  int32_t DeleteChannel(int32_t id);
  ViEChannel *GetChannel(int32_t id);

  int32_t SetVoiceEngine(VoiceEngine *voice_engine);
  int32_t ConnectAudioChannel(int32_t video_id, int32_t voice_id);
  void DisconnectAudioChannel(int32_t video_id);
  void SetVideoSending(bool sending);

  ViEEncoder *encoder() { return encoder_.get(); }

private:
  void ReleaseVoiceSync();

  std::unique_ptr<RWLockWrapper> lock_;
  std::unique_ptr<CriticalSectionWrapper> map_lock_;
  std::map<int32_t, std::unique_ptr<ViEChannel>> channels_;
  bool free_ids_[kMaxChannels];
  std::unique_ptr<ViEEncoder> encoder_;
  VoEVideoSync *voice_sync_ = nullptr;
  const ViEEngineParts &parts_;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_CHANNEL_MANAGER_H_
