/*
 * Creates and deletes the engine's video channels and runs its encoder from the first sender to
 * the last. StartSend, StopSend and the receive calls look their channel up in the channel manager
 * under the manager's read lock, and sending_channels_, guarded by sending_lock_, records who
 * sends. Where both locks are held, the manager's is taken first. StartSend asks AnySending while
 * it holds sending_lock_, so that lock must let the same thread in again.
 */
#include "video/engine/vie_base_impl.h"

namespace webrtc {

ViEBaseImpl::ViEBaseImpl(ViESharedData &shared)
    : shared_(shared), sending_lock_(CriticalSectionWrapper::CreateCriticalSection()) {}

ViEBaseImpl::~ViEBaseImpl() = default;

int ViEBaseImpl::Release() { return ReleaseInterface(ref_count_); }

int ViEBaseImpl::Init(ViEMaskObserver *mask_observer) {
  if (shared_.initialised())
    return 0;
  // A failure leaves the engine uninitialised, so a later Init tries again.
  if (!shared_.input_manager().Init(mask_observer))
    return -1;
  shared_.set_initialised();
  return 0;
}

int ViEBaseImpl::SetVoiceEngine(VoiceEngine *voice_engine) {
  return shared_.channel_manager().SetVoiceEngine(voice_engine);
}

int ViEBaseImpl::CreateChannel(VideoChannelObserver *transport, ViEFrameCallback *render) {
  const int id = shared_.channel_manager().CreateChannel(transport, render);
  if (id >= 0) {
    CriticalSectionScoped guard(sending_lock_.get());
    sending_channels_[id] = false;
  }
  return id;
}

int ViEBaseImpl::DeleteChannel(int channel) {
  if (shared_.channel_manager().DeleteChannel(channel) != 0)
    return -1;
  {
    CriticalSectionScoped guard(sending_lock_.get());
    sending_channels_.erase(channel);
  }
  // Asked after the erase, so a deleted sender no longer counts. With channels 0 and 1 sending,
  // deleting 0 leaves the encoder running and deleting 1 stops it.
  if (!AnySending())
    StopEncoderWhenNoneSends();
  return 0;
}

int ViEBaseImpl::ConnectAudioChannel(int video_channel, int voice_channel) {
  ReadLockScoped read(shared_.channel_manager().lock());
  return shared_.channel_manager().ConnectAudioChannel(video_channel, voice_channel);
}

// The result is 0 for any id, known or not.
int ViEBaseImpl::DisconnectAudioChannel(int video_channel) {
  ReadLockScoped read(shared_.channel_manager().lock());
  shared_.channel_manager().DisconnectAudioChannel(video_channel);
  return 0;
}

int ViEBaseImpl::StartSend(int channel) {
  ViEChannelManager &manager = shared_.channel_manager();
  ReadLockScoped read(manager.lock());
  ViEChannel *vie_channel = manager.GetChannel(channel);
  ViEEncoder *encoder = manager.encoder();
  if (vie_channel == nullptr || encoder == nullptr)
    return -1;
  CriticalSectionScoped guard(sending_lock_.get());
  // Asked before this channel is marked as sending. The first sender connects captured pictures to
  // the encoder and starts it; a later one skips this and gets a key frame, from which its
  // receiver can begin to decode.
  if (!AnySending()) {
    manager.SetVideoSending(true);
    shared_.input_manager().SetSendCallback(encoder);
    encoder->Start();
  }
  vie_channel->rtp_module()->SetSendingStatus(true);
  encoder->RequestKeyFrame();
  sending_channels_[channel] = true;
  return 0;
}

int ViEBaseImpl::StopSend(int channel) {
  ViEChannelManager &manager = shared_.channel_manager();
  {
    ReadLockScoped read(manager.lock());
    ViEChannel *vie_channel = manager.GetChannel(channel);
    if (vie_channel == nullptr)
      return -1;
    CriticalSectionScoped guard(sending_lock_.get());
    // Reached only for a known channel, so this write cannot add an entry for an id that does not
    // exist.
    sending_channels_[channel] = false;
    vie_channel->rtp_module()->SetSendingStatus(false);
  }
  if (!AnySending())
    StopEncoderWhenNoneSends();
  return 0;
}

bool ViEBaseImpl::AnySending() const {
  CriticalSectionScoped guard(sending_lock_.get());
  for (const auto &entry : sending_channels_)
    if (entry.second)
      return true;
  return false;
}

void ViEBaseImpl::StopEncoderWhenNoneSends() {
  ViEChannelManager &manager = shared_.channel_manager();
  manager.SetVideoSending(false);
  // Detached before the stop, so that captured pictures do not go on reaching a stopped encoder.
  shared_.input_manager().SetSendCallback(nullptr);
  if (ViEEncoder *encoder = manager.encoder())
    encoder->Stop();
}

int ViEBaseImpl::LastError() { return shared_.TakeLastError(); }

int ViEBaseImpl::SetReceiveOption(int channel, uint32_t value) {
  ReadLockScoped read(shared_.channel_manager().lock());
  ViEChannel *vie_channel = shared_.channel_manager().GetChannel(channel);
  if (vie_channel == nullptr)
    return -1;
  vie_channel->SetReceiveOption(value);
  return 0;
}

int ViEBaseImpl::GetReceiveStatistics(int channel, JitterAndLostStatistics &jitter,
                                      VideoDecoderStatistics &decoder) {
  ReadLockScoped read(shared_.channel_manager().lock());
  ViEChannel *vie_channel = shared_.channel_manager().GetChannel(channel);
  if (vie_channel == nullptr)
    return -1;
  vie_channel->GetReceiveStatistics(jitter, decoder);
  return 0;
}

void ViEBaseImpl::GetRtpStatistics(int channel, BwEstimatorStatisticReport &report,
                                   VideoRetransmitStatistics &retransmits) {
  ReadLockScoped read(shared_.channel_manager().lock());
  if (ViEChannel *vie_channel = shared_.channel_manager().GetChannel(channel))
    vie_channel->GetRtpStatistics(report, retransmits);
}

} // namespace webrtc
