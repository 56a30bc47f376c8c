/*
 * Keeps two separate records: a table of free ids under its own lock, and a map of live channels
 * under a read/write lock. Creating a channel does not take an id from the table, and destroying
 * one does not return it, so a caller allocates first and releases last. ScopedChannel carries the
 * shared hold from lookup to its own destruction.
 */
#include "audio/voice_engine/channel_manager.h"

#include <algorithm>
#include <new>

namespace webrtc {
namespace voe {

ChannelManager::ChannelManager()
    : id_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      channel_lock_(RWLockWrapper::CreateRWLock()) {
  std::fill(std::begin(free_ids_), std::end(free_ids_), true);
}

ChannelManager::~ChannelManager() {
  // Waits until every ScopedChannel that found a channel has let go. The ids are then marked as
  // taken, so none is handed out again.
  WriteLockScoped lock(*channel_lock_);
  channels_.clear();
  CriticalSectionScoped ids(id_lock_.get());
  std::fill(std::begin(free_ids_), std::end(free_ids_), false);
}

int ChannelManager::AllocateChannelId() {
  CriticalSectionScoped lock(id_lock_.get());
  for (int id = 0; id < kMaxNumChannels; ++id) {
    if (free_ids_[id]) {
      free_ids_[id] = false;
      return id;
    }
  }
  return -1;
}

void ChannelManager::ReleaseChannelId(int id) {
  if (id < 0 || id >= kMaxNumChannels)
    return;
  CriticalSectionScoped lock(id_lock_.get());
  free_ids_[id] = true;
}

int ChannelManager::CreateChannel(int id, Statistics &statistics, OutputMixer *output_mixer,
                                  AudioDeviceModule * /*audio_device*/, RtpRtcp *rtp_module,
                                  VoiceChannelObserver *observer, MediaModuleFactory &modules) {
  WriteLockScoped lock(*channel_lock_);
  std::unique_ptr<Channel> channel(
      new (std::nothrow) Channel(id, statistics, output_mixer, rtp_module, observer, modules));
  // The local channel was declared after the lock, so a failed one is destroyed while the
  // exclusive hold still lasts.
  if (!channel || channel->Init() != 0)
    return -1;
  channels_[id] = std::move(channel);
  return id;
}

void ChannelManager::DestroyChannel(int id) {
  WriteLockScoped lock(*channel_lock_);
  channels_.erase(id);
}

int ChannelManager::NumOfChannels() const {
  ReadLockScoped lock(*channel_lock_);
  return static_cast<int>(channels_.size());
}

int ChannelManager::NumOfSendingChannels() const {
  ReadLockScoped lock(*channel_lock_);
  return static_cast<int>(std::count_if(channels_.begin(), channels_.end(),
                                        [](const auto &entry) { return entry.second->Sending(); }));
}

ScopedChannel::ScopedChannel(ChannelManager &manager, int id) : manager_(manager) {
  manager_.channel_lock_->AcquireLockShared();
  const auto found = manager_.channels_.find(id);
  // A miss gives the hold back at once and leaves channel_ null, which tells the destructor that
  // there is nothing to release.
  if (found == manager_.channels_.end()) {
    manager_.channel_lock_->ReleaseLockShared();
    return;
  }
  channel_ = found->second.get();
}

ScopedChannel::~ScopedChannel() {
  if (channel_ != nullptr)
    manager_.channel_lock_->ReleaseLockShared();
}

} // namespace voe
} // namespace webrtc
