#include "audio/voice_engine/voe_external_media_impl.h"

#include "audio/voice_engine/voe_errors.h"

namespace webrtc {

int VoEExternalMediaImpl::RegisterExternalMediaProcessing(int channel, int type,
                                                          VoEMediaProcess &process) {
  voe::Statistics &stats = shared_.statistics;
  if (!stats.Initialized()) {
    stats.SetLastError(VE_NOT_INITED, kTraceError, nullptr);
    return -1;
  }
  switch (type) {
  case kPlaybackPerChannel: {
    voe::ScopedChannel found(shared_.channel_manager, channel);
    if (found.get() == nullptr) {
      stats.SetLastError(VE_CHANNEL_NOT_VALID, kTraceError, "Failed to locate channel");
      return -1;
    }
    return found.get()->RegisterExternalMediaProcessing(type, &process);
  }
  case kPlaybackAllChannelsMixed:
    shared_.output_mixer->RegisterExternalMediaProcessing(&process);
    return 0;
  case kRecordingAllChannelsMixed:
  case kRecordingPreprocessing:
    shared_.transmit_mixer->RegisterExternalMediaProcessing(type, &process);
    return 0;
  default:
    stats.SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                       "RegisterExternalMediaProcessing() invalid process type");
    return -1;
  }
}

int VoEExternalMediaImpl::DeRegisterExternalMediaProcessing(int channel, int type) {
  voe::Statistics &stats = shared_.statistics;
  if (!stats.Initialized()) {
    stats.SetLastError(VE_NOT_INITED, kTraceError, nullptr);
    return -1;
  }
  switch (type) {
  case kPlaybackPerChannel: {
    voe::ScopedChannel found(shared_.channel_manager, channel);
    if (found.get() == nullptr) {
      stats.SetLastError(VE_CHANNEL_NOT_VALID, kTraceError, "Failed to locate channel");
      return -1;
    }
    return found.get()->DeRegisterExternalMediaProcessing(type);
  }
  case kPlaybackAllChannelsMixed:
    shared_.output_mixer->DeRegisterExternalMediaProcessing();
    return 0;
  case kRecordingAllChannelsMixed:
  case kRecordingPreprocessing:
    shared_.transmit_mixer->DeRegisterExternalMediaProcessing(type);
    return 0;
  default:
    stats.SetLastError(VE_INVALID_ARGUMENT, kTraceError, nullptr);
    return -1;
  }
}

} // namespace webrtc
