/*
 * Pairs each video channel with an RTP module made by the shared encoder under the same id, and
 * links channels to the voice engine. `map_lock_` covers the map and the id table briefly; `lock_`
 * is taken exclusively to remove a channel or change the voice interface, which waits for
 * operations holding it shared. When both are needed, `lock_` comes first.
 */
#include "video/engine/vie_channel_manager.h"

#include <algorithm>

namespace webrtc {

ViEChannelManager::ViEChannelManager(VideoEngineObserver *owner, talk_base::Thread *network,
                                     const ViEEngineParts &parts)
    : lock_(RWLockWrapper::CreateRWLock()),
      map_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      encoder_(new ViEEncoder(owner, network, parts)), parts_(parts) {
  std::fill(free_ids_, free_ids_ + kMaxChannels, true);
}

ViEChannelManager::~ViEChannelManager() {
  // The id is copied out and `map_lock_` dropped on each turn, because DeleteChannel takes `lock_`
  // before `map_lock_`.
  while (true) {
    int32_t id = -1;
    {
      CriticalSectionScoped guard(map_lock_.get());
      if (channels_.empty())
        break;
      id = channels_.begin()->first;
    }
    DeleteChannel(id);
  }
  // Only now is no channel left whose render thread could still call the interface.
  ReleaseVoiceSync();
  encoder_.reset();
}

int32_t ViEChannelManager::CreateChannel(VideoChannelObserver *transport_sink,
                                         ViEFrameCallback *render_callback) {
  int32_t id = -1;
  {
    CriticalSectionScoped guard(map_lock_.get());
    const bool *free_id = std::find(free_ids_, free_ids_ + kMaxChannels, true);
    if (free_id == free_ids_ + kMaxChannels)
      return -1;
    id = static_cast<int32_t>(free_id - free_ids_);
    // Reserving the id here lets the slow construction run unlocked: with 0, 1 and 3 taken, this
    // caller gets 2 and a concurrent one 4. GetChannel finds nothing under the id until the map
    // insertion below.
    free_ids_[id] = false;
  }
  RtpRtcp *module = encoder_->CreateRtpModule(id);
  std::unique_ptr<ViEChannel> channel;
  if (module != nullptr) {
    channel.reset(new ViEChannel(id, module, transport_sink, render_callback, parts_));
    if (channel->Init() != 0)
      channel.reset();
  }
  if (!channel) {
    if (module != nullptr)
      encoder_->DestroyRtpModule(id);
    CriticalSectionScoped guard(map_lock_.get());
    free_ids_[id] = true;
    return -1;
  }
  CriticalSectionScoped guard(map_lock_.get());
  channels_[id] = std::move(channel);
  return id;
}

int32_t ViEChannelManager::DeleteChannel(int32_t id) {
  std::unique_ptr<ViEChannel> channel;
  {
    WriteLockScoped write(*lock_);
    CriticalSectionScoped guard(map_lock_.get());
    auto found = channels_.find(id);
    if (found == channels_.end())
      return -1;
    channel = std::move(found->second);
    channels_.erase(found);
    free_ids_[id] = true;
  }
  // Destroyed outside both locks, and before its module, since the channel's destructor still
  // calls the module to unregister its transport.
  channel.reset();
  encoder_->DestroyRtpModule(id);
  return 0;
}

ViEChannel *ViEChannelManager::GetChannel(int32_t id) {
  CriticalSectionScoped guard(map_lock_.get());
  auto found = channels_.find(id);
  return found == channels_.end() ? nullptr : found->second.get();
}

// A null engine unlinks every linked channel; channels never linked stay so.
int32_t ViEChannelManager::SetVoiceEngine(VoiceEngine *voice_engine) {
  WriteLockScoped write(*lock_);
  VoEVideoSync *voice_sync = voice_engine ? VoEVideoSync::GetInterface(voice_engine) : nullptr;
  {
    // Linked channels must not keep the interface that is about to be released.
    CriticalSectionScoped guard(map_lock_.get());
    for (auto &entry : channels_)
      entry.second->ReplaceVoiceSync(voice_sync);
  }
  ReleaseVoiceSync();
  // Must follow the release, which nulls the member.
  voice_sync_ = voice_sync;
  return 0;
}

// Fails with -1 until SetVoiceEngine has supplied an interface.
int32_t ViEChannelManager::ConnectAudioChannel(int32_t video_id, int32_t voice_id) {
  if (voice_sync_ == nullptr)
    return -1;
  ViEChannel *channel = GetChannel(video_id);
  if (channel == nullptr)
    return -1;
  channel->SetVoiceChannel(voice_id, voice_sync_);
  return 0;
}

void ViEChannelManager::DisconnectAudioChannel(int32_t video_id) {
  if (ViEChannel *channel = GetChannel(video_id))
    channel->SetVoiceChannel(-1, nullptr);
}

void ViEChannelManager::SetVideoSending(bool sending) {
  if (voice_sync_ != nullptr)
    voice_sync_->SetCodingModuleSwitch(sending);
}

void ViEChannelManager::ReleaseVoiceSync() {
  if (voice_sync_ != nullptr)
    voice_sync_->Release();
  voice_sync_ = nullptr;
}

} // namespace webrtc
