/*
 * Forwards each call to the shared data. The two channel methods look the number up in the channel
 * manager and act only when it is found, recording no error otherwise; the switch returns the
 * transmit mixer's own result.
 */
#include "audio/voice_engine/voe_video_sync_impl.h"

namespace webrtc {

void VoEVideoSyncImpl::SetChannelSyncValue(int channel, int value) {
  voe::ScopedChannel found(shared_.channel_manager, channel);
  if (found.get() != nullptr)
    found.get()->SetPlayoutOption(value);
}

void VoEVideoSyncImpl::GetChannelSyncInfo(int channel, RtcpTimingBlock &timing, int &value) {
  voe::ScopedChannel found(shared_.channel_manager, channel);
  if (found.get() != nullptr)
    found.get()->GetChannelSyncInfo(&timing, &value);
}

int VoEVideoSyncImpl::SetCodingModuleSwitch(bool value) {
  return shared_.transmit_mixer->SetCodingModuleSwitch(value);
}

} // namespace webrtc
