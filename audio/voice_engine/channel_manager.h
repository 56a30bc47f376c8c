// Owns the voice channels of one engine: ids from a pool of 32, creation and destruction under
// an exclusive hold, lookups through ScopedChannel, which keeps the channel alive by a shared
// hold for as long as the caller uses it. Any engine or audio thread; the lock is not
// re-entrant, so a thread releases its ScopedChannel before it creates or destroys a channel.
#ifndef AUDIO_VOICE_ENGINE_CHANNEL_MANAGER_H_
#define AUDIO_VOICE_ENGINE_CHANNEL_MANAGER_H_

#include <map>
#include <memory>

#include "audio/voice_engine/channel.h"
#include "base/critical_section_wrapper.h"
#include "base/rw_lock_wrapper.h"

namespace webrtc {

class AudioDeviceModule;

namespace voe {

class ChannelManager {
public:
  static constexpr int kMaxNumChannels = 32;

  ChannelManager();
  virtual ~ChannelManager();
  ChannelManager(const ChannelManager &) = delete;
  ChannelManager &operator=(const ChannelManager &) = delete;

  // The lowest free id, or -1 when all are used.
  int AllocateChannelId();
  // Ids outside 0..31 are ignored.
  void ReleaseChannelId(int id);
  // The id, or -1 when the channel's initialisation fails (nothing is kept then).
  int CreateChannel(int id, Statistics &statistics, OutputMixer *output_mixer,
                    AudioDeviceModule *audio_device, RtpRtcp *rtp_module,
                    VoiceChannelObserver *observer, MediaModuleFactory &modules);
  // The id stays allocated.
  void DestroyChannel(int id);
  int NumOfChannels() const;
  int NumOfSendingChannels() const;

private:
  friend class ScopedChannel;

  const std::unique_ptr<CriticalSectionWrapper> id_lock_;
  std::map<int, std::unique_ptr<Channel>> channels_;
  bool free_ids_[kMaxNumChannels];
  const std::unique_ptr<RWLockWrapper> channel_lock_;
};

class ScopedChannel {
public:
  ScopedChannel(ChannelManager &manager, int id);
  ~ScopedChannel();
  ScopedChannel(const ScopedChannel &) = delete;
  ScopedChannel &operator=(const ScopedChannel &) = delete;

  Channel *get() const { return channel_; }

private:
  ChannelManager &manager_;
  Channel *channel_ = nullptr;
};

} // namespace voe
} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_CHANNEL_MANAGER_H_
